#pragma once
// A stand-in for the menus while the real ones are being built: it moves the
// run to another scene of the build table, by name, on request (a button
// binding, or `call OBJECT hop` from the console) or by itself after a delay.

#include <string>

#include "engine/core/component.h"

namespace app {

class SceneHop : public engine::Behaviour {
 public:
  std::string sceneName;  // the build table name to load
  float hopAfter = 0;     // seconds of scaled time after Start; 0 or less: only on request

  void Start() override;
  void hop();
  void hopTo(const std::string& name);
};

}  // namespace app
