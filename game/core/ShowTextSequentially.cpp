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

engine::Routine ShowTextSequentially::ShowTexts() {
  float delay = delayBetweenTexts;
  if (!(delay >= 0) || !std::isfinite(delay)) {
    engine::Log::warning("ShowTextSequentially on '" + name() +
                         "': delayBetweenTexts must be 0 or more seconds; using 0.");
    delay = 0;
  }
  // By index: the list is read afresh after each wait.
  for (size_t i = 0; i < messages.size(); ++i) {
    show(messages[i]);
    co_await engine::Seconds(delay);
  }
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
