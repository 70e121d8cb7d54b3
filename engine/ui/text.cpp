#include "engine/ui/text.h"

#include "engine/ui/listeners.h"

namespace engine {
namespace {
ObserverList<const Text&, const std::string&>& observers() {
  static ObserverList<const Text&, const std::string&> o;
  return o;
}
}  // namespace

void Text::setText(std::string text) {
  if (text == text_) return;
  std::string old = std::move(text_);
  text_ = std::move(text);
  observers().notify(*this, old);
}

int Text::addChangeObserver(std::function<void(const Text&, const std::string&)> fn) {
  return observers().add(std::move(fn));
}
void Text::removeChangeObserver(int id) { observers().remove(id); }

}  // namespace engine
