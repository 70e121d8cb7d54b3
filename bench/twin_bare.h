#pragma once
// The bare half of physics_twin_bench: the reference scene built with direct
// Bullet calls holding exactly what the engine hands Bullet (see the comment
// at the top of physics_twin_bench.cpp for the list).

#include <memory>

#include "bench/twin_scene.h"

namespace twin {

class BareTwin {
 public:
  BareTwin(const Layout& layout, Vec3 gravity, float angularDrag);
  ~BareTwin();
  BareTwin(const BareTwin&) = delete;
  BareTwin& operator=(const BareTwin&) = delete;

  void frame();  // one step of kDt, as the engine's tick steps once
  Counts counts();
  int onUpperFloor() const;  // dropped bodies resting on the upper floor

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace twin
