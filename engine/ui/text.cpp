/*
 * Stores label text and reports real changes to one process-wide observer list, passing the old
 * text from a second buffer.
 */
#include "engine/ui/text.h"

#include "engine/ui/listeners.h"

namespace engine {
namespace {
ObserverList<const Text&, const std::string&>& observers() {
  static ObserverList<const Text&, const std::string&> o;
  return o;
}
}  // namespace

void Text::setText(const std::string& text) {
  if (text == text_) return;
  // Saved before the overwrite; assign can reuse the buffer's existing capacity.
  previous_.assign(text_);
  text_.assign(text);
  observers().notify(*this, previous_);
}

void Text::reserveText(size_t chars) {
  text_.reserve(chars);
  previous_.reserve(chars);
}

int Text::addChangeObserver(std::function<void(const Text&, const std::string&)> fn) {
  return observers().add(std::move(fn));
}
void Text::removeChangeObserver(int id) { observers().remove(id); }

}  // namespace engine
