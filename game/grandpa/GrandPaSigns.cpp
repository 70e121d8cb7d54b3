// What GrandPa shows and says of his mood: the mark over his head, one look
// a mood, and the tip that names what made him angry as a chase begins.

#include <string>
#include <string_view>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "game/core/GameTexts.h"
#include "game/grandpa/GrandPa.h"

namespace game {
using namespace engine;

// Flat shapes read best face on: from behind or the side a burst is a line.
void GrandPa::LateUpdate() {
  if (shownMark_ == Mark::Hidden) return;
  if (GameObject* root = angerMark_.get())
    if (Camera* cam = Camera::main()) root->transform()->LookAt(cam->transform()->position());
}

GrandPa::Mark GrandPa::mark() const {
  if (isShocked) return Mark::Shocked;
  if (isAttacking || (isAngry && chasing_)) return Mark::Chasing;
  if (isAngry || flinching_) return Mark::Angry;
  return Mark::Hidden;
}

const char* GrandPa::markName(Mark m) {
  switch (m) {
    case Mark::Angry:
      return "angry";
    case Mark::Chasing:
      return "chasing";
    case Mark::Shocked:
      return "shocked";
    case Mark::Hidden:
      break;
  }
  return "hidden";
}

void GrandPa::showMark() {
  const Mark now = markShown_ ? mark() : Mark::Hidden;
  if (now == shownMark_) return;
  shownMark_ = now;
  // The field list is built only for someone listening: a mark changes in steady play.
  if (Trace::active()) Trace::record("grandpa_mark", {{"look", std::string(markName(now))}});
  if (GameObject* root = angerMark_.get()) root->SetActive(now != Mark::Hidden);
  // A mark without the three looks (an older model) just shows or hides whole.
  for (int i = 0; i < 3; ++i)
    if (GameObject* look = markLooks_[i].get()) look->SetActive(static_cast<int>(now) == i + 1);
}

namespace {
// Each cause a caller may name, and what the tip line says of it.
struct CauseLine {
  const char* word;
  GrandPa::AngerCause cause;
  std::string_view text;
};
constexpr CauseLine kCauseLines[] = {{"throw", GrandPa::AngerCause::Throw, texts::kCauseThrow},
                                     {"water", GrandPa::AngerCause::Water, texts::kCauseWater},
                                     {"shock", GrandPa::AngerCause::Shock, texts::kCauseShock},
                                     {"scratch", GrandPa::AngerCause::ScratchHim, texts::kCauseScratchHim},
                                     {"scratches", GrandPa::AngerCause::Scratches, texts::kCauseScratches}};
}  // namespace

void GrandPa::GetAngryFrom(std::string cause) {
  cause_ = AngerCause::None;
  for (const CauseLine& c : kCauseLines)
    if (cause == c.word) cause_ = c.cause;
  if (cause_ == AngerCause::None)
    Log::warning("GrandPa '" + name() + "': no anger cause '" + cause +
                 "' (throw, water, shock, scratch, scratches); angry without saying why");
  GetAngry();
}

// The tip line says it once, as the chase begins: the player learns what
// set him off while there is still time to run.
void GrandPa::sayCause() {
  const AngerCause cause = cause_;
  cause_ = AngerCause::None;
  for (const CauseLine& c : kCauseLines)
    if (c.cause == cause) {
      if (ShowTextSequentially* tips = tipLine.get()) tips->ShowTip(std::string(c.text));
      return;
    }
}

}  // namespace game
