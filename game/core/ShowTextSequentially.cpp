#include "game/core/ShowTextSequentially.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace game {

void ShowTextSequentially::Start() {
  // The tip line takes each message into buffers made long enough here, not
  // while the sequence plays.
  if (engine::Text* t = textDisplay.get()) {
    size_t longest = 0;
    for (const std::string& m : messages) longest = std::max(longest, m.size());
    t->reserveText(longest);
  }
  StartRoutine(ShowTexts());
}

float ShowTextSequentially::delay() {
  float d = delayBetweenTexts;
  if (!(d >= 0) || !std::isfinite(d)) {
    engine::Log::warning("ShowTextSequentially on '" + name() +
                         "': delayBetweenTexts must be 0 or more seconds; using 0.");
    delayBetweenTexts = d = 0;
  }
  return d;
}

engine::Routine ShowTextSequentially::ShowTexts() {
  const float wait = delay();
  // By index: the list is read afresh after each wait.
  for (size_t i = 0; i < messages.size(); ++i) {
    show(messages[i]);
    co_await engine::Seconds(wait);
  }
  openingOver_ = true;
  if (laterTip_.empty())
    show("");
  else
    StartRoutine(ShowLaterTip(laterTipId_));
}

void ShowTextSequentially::ShowTip(std::string text) {
  if (text.empty()) {
    engine::Log::warning("ShowTextSequentially on '" + name() +
                         "': ShowTip was given no text; nothing shown.");
    return;
  }
  laterTip_ = std::move(text);
  ++laterTipId_;
  if (engine::Text* t = textDisplay.get()) t->reserveText(laterTip_.size());
  if (openingOver_) StartRoutine(ShowLaterTip(laterTipId_));
}

engine::Routine ShowTextSequentially::ShowLaterTip(uint32_t id) {
  show(laterTip_);
  co_await engine::Seconds(delay());
  // A newer tip took the line meanwhile: its own routine clears it.
  if (id != laterTipId_) co_return;
  laterTip_.clear();
  show("");
}

void ShowTextSequentially::show(const std::string& text) {
  if (engine::Text* t = textDisplay.get()) {
    t->setText(text);
    return;
  }
  if (!warned_)
    engine::Log::warning("ShowTextSequentially on '" + name() +
                         "' has no textDisplay: point it at the tip line's Text in the scene.");
  warned_ = true;
}

}  // namespace game
