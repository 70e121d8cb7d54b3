#include "engine/ui/register_ui.h"

#include "engine/core/registry.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace engine {

void registerUiComponents() {
  TypeRegistry& r = registry();
  r.add<UIRect>("UIRect")
      .field("anchorMin", &UIRect::anchorMin)
      .field("anchorMax", &UIRect::anchorMax)
      .field("pivot", &UIRect::pivot)
      .field("anchoredPosition", &UIRect::anchoredPosition)
      .field("sizeDelta", &UIRect::sizeDelta);
  r.add<Canvas>("Canvas")
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("scaleMode", &Canvas::scaleMode)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .field("sortingOrder", &Canvas::sortingOrder);
  r.add<Text>("Text")
      .field("text", &Text::text_)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("alignment", &Text::alignment)
      .field("wrap", &Text::wrap);
  r.add<Image>("Image")
      .field("color", &Image::color)
      .field("sprite", &Image::sprite)
      .field("fillAmount", &Image::fillAmount)
      .field("fillMethod", &Image::fillMethod)
      .field("preserveAspect", &Image::preserveAspect);
  r.add<Panel>("Panel").field("color", &Panel::color);
  r.add<Button>("Button").field("interactable", &Button::interactable).field("onClick", &Button::onClick);
  r.add<Slider>("Slider")
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("interactable", &Slider::interactable)
      .field("value", &Slider::value_)
      .field("onValueChanged", &Slider::onValueChanged)
      .field("fillRect", &Slider::fillRect);
}

}  // namespace engine
