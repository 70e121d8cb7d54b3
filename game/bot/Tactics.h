#pragma once
// One tactic per kind of objective: what the bot does, frame by frame, to
// meet it. A tactic keeps trying until the objective manager moves on (the
// autoplayer watches that); it fails only when it runs out of ways, with
// the reason.

#include <memory>
#include <string>
#include <string_view>

#include "game/bot/NavPlanner.h"
#include "game/bot/Skills.h"

namespace game::bot {

class Tactic {
 public:
  virtual ~Tactic() = default;
  virtual Status step(Turn& t) = 0;
  // The weapon (a controller's field name) this tactic means to use; null
  // for none, and then a weapon in the hands is spent first.
  virtual const char* weapon() const { return nullptr; }
  // A weapon pickup's panel asks `question`: yes or no.
  virtual bool wantsPickup(const std::string& question) const {
    (void)question;
    return false;
  }
  const std::string& why() const { return why_; }

 protected:
  std::string why_;
};

// The tactic for an objective sentence (one of the game's texts); null for
// a sentence the bot has no tactic for.
std::unique_ptr<Tactic> tacticFor(std::string_view sentence);

}  // namespace game::bot
