/*
 * Binds the names used in scene files to the UI component members, so that scene data can fill
 * their fields and call their handlers. Two check functions judge single fields, and one codec
 * template reads each UI enum by name and reports a bad value at its place in the JSON.
 * registerUiComponents ties these together: it adds the types, then the enum codecs, then the
 * shared UiSystem with its console commands.
 */
#include "engine/ui/register_ui.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "engine/core/registry.h"
#include "engine/data/codecs.h"
#include "engine/data/scene_loader.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_draw_list.h"
#include "engine/ui/ui_effects.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

// A picture sprite is a file under the assets: one that is not there would
// draw nothing.
std::string checkMaxUserScale(const float& cap, std::string*) {
  // An empty string means the value is accepted; other text says what was expected. 0 is tested
  // apart because it lies below 1 yet is valid, and isfinite turns away infinity, which would pass
  // cap >= 1.
  return cap == 0 || (std::isfinite(cap) && cap >= 1) ? "" : "0 (no cap) or at least 1";
}
std::string checkPictureSprite(const std::string& sprite, std::string*) {
  // Names that are not picture sprites, the empty one included, pass here without a look at the
  // disk; drawing deals with those by name.
  if (!isPictureSprite(sprite)) return "";
  std::error_code ec;
  // With the error_code overload a failed lookup gives false instead of throwing, so a path that
  // cannot be examined is reported just like a missing picture. A folder of that name does not
  // count either.
  if (std::filesystem::is_regular_file(data::assetRoot() + "/" + sprite, ec)) return "";
  return "no picture '" + sprite + "' under the asset folder " + data::assetRoot();
}
using data::LoadContext;
using nlohmann::json;

// An enum read by name: "MiddleCenter", "Horizontal". A wrong name is a load
// fault at its pointer that lists the right ones.
template <class E, size_t N>
void registerEnumCodec(const char* what, std::array<std::pair<const char*, E>, N> names) {
  // The codec outlives this call, so it keeps its own copy of the name table. Of the description
  // it copies only the pointer, so pass a string literal or something else that lasts as long as
  // the codec.
  data::registerCodec<E>([what, names](const json& j, E& out, LoadContext& ctx, const std::string& ptr) {
    std::string all;
    // Joins the names for both error messages, for example "None, Horizontal, Radial360".
    for (auto& [n, v] : names) all += (all.empty() ? "" : ", ") + std::string(n);
    if (!j.is_string()) {
      ctx.error(ptr, std::string("expected ") + what + " name (" + all + "), found " + data::describe(j));
      return false;
    }
    std::string s = j.get<std::string>();
    // The match is exact, case included: "horizontal" does not find "Horizontal". Since out is
    // written only on a match, a failed read leaves the caller's value as it was.
    for (auto& [n, v] : names)
      if (s == n) {
        out = v;
        return true;
      }
    ctx.error(ptr, std::string("unknown ") + what + " '" + s + "' (" + all + ")");
    return false;
  });
}

void registerUiCodecs() {
  using A = TextAlign;
  // The entry count is given by hand because it cannot be deduced from nested braces. Keep it
  // equal to the number of rows: a spare slot would hold a null name, which the codec would try to
  // make a string from.
  registerEnumCodec<TextAlign, 9>("a text alignment", {{{"UpperLeft", A::UpperLeft},
                                                        {"UpperCenter", A::UpperCenter},
                                                        {"UpperRight", A::UpperRight},
                                                        {"MiddleLeft", A::MiddleLeft},
                                                        {"MiddleCenter", A::MiddleCenter},
                                                        {"MiddleRight", A::MiddleRight},
                                                        {"LowerLeft", A::LowerLeft},
                                                        {"LowerCenter", A::LowerCenter},
                                                        {"LowerRight", A::LowerRight}}});
  registerEnumCodec<FillMethod, 3>("a fill method", {{{"None", FillMethod::None},
                                                      {"Horizontal", FillMethod::Horizontal},
                                                      {"Radial360", FillMethod::Radial360}}});
  // Icon names are lower-case in scene files, unlike those of the other enums here.
  registerEnumCodec<UiIcon, 5>("an icon", {{{"none", UiIcon::None},
                                            {"home", UiIcon::Home},
                                            {"restart", UiIcon::Restart},
                                            {"pause", UiIcon::Pause},
                                            {"headphones", UiIcon::Headphones}}});
  registerEnumCodec<CanvasScaleMode, 2>(
      "a canvas scale mode",
      {{{"Fit", CanvasScaleMode::Fit}, {"MatchWidthOrHeight", CanvasScaleMode::MatchWidthOrHeight}}});
}
}  // namespace

void registerUiComponents() {
  TypeRegistry& r = registry();
  // A checkedBy call belongs directly after the field it checks, and its template argument is that
  // field's type.
  r.add<UIRect>("UIRect")
      .field("anchorMin", &UIRect::anchorMin)
      .field("anchorMax", &UIRect::anchorMax)
      .field("pivot", &UIRect::pivot)
      .field("anchoredPosition", &UIRect::anchoredPosition)
      .field("sizeDelta", &UIRect::sizeDelta)
      .field("maxUserScale", &UIRect::maxUserScale)
      .checkedBy<float>(checkMaxUserScale);
  r.add<Canvas>("Canvas")
      .field("referenceResolution", &Canvas::referenceResolution)
      .field("scaleMode", &Canvas::scaleMode)
      .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight)
      .field("sortingOrder", &Canvas::sortingOrder);
  // The registry gets a pointer to the private member, which is why Text names this function as a
  // friend. A write through that pointer does not go through setText, so it tells no change
  // observer and leaves previous_ alone.
  r.add<Text>("Text")
      .field("text", &Text::text_)
      .field("fontSize", &Text::fontSize)
      .field("color", &Text::color)
      .field("alignment", &Text::alignment)
      .field("wrap", &Text::wrap);
  r.add<Image>("Image")
      .field("color", &Image::color)
      .field("sprite", &Image::sprite)
      .checkedBy<std::string>(checkPictureSprite)
      .field("fillAmount", &Image::fillAmount)
      .field("fillMethod", &Image::fillMethod)
      .field("preserveAspect", &Image::preserveAspect)
      .field("icon", &Image::icon)
      .field("iconColor", &Image::iconColor);
  r.add<Panel>("Panel").field("color", &Panel::color);
  r.add<Button>("Button").field("interactable", &Button::interactable).field("onClick", &Button::onClick);
  // As with the label's text, value_ is bound directly: a write through the pointer skips
  // clampValue and notifies nobody. normalizedValue still clamps its result, so the knob and fill
  // stay on the track even for a value outside the range.
  r.add<Slider>("Slider")
      .field("minValue", &Slider::minValue)
      .field("maxValue", &Slider::maxValue)
      .field("wholeNumbers", &Slider::wholeNumbers)
      .field("interactable", &Slider::interactable)
      .field("value", &Slider::value_)
      .field("onValueChanged", &Slider::onValueChanged)
      .field("fillRect", &Slider::fillRect);

  r.add<OnScreenStick>("OnScreenStick")
      .field("horizontalAxis", &OnScreenStick::horizontalAxis)
      .field("verticalAxis", &OnScreenStick::verticalAxis)
      .field("radius", &OnScreenStick::radius)
      .field("deadZone", &OnScreenStick::deadZone);
  r.add<LookArea>("LookArea")
      .field("horizontalAxis", &LookArea::horizontalAxis)
      .field("verticalAxis", &LookArea::verticalAxis)
      .field("sensitivity", &LookArea::sensitivity);
  r.add<OnScreenButton>("OnScreenButton")
      .field("button", &OnScreenButton::button)
      .field("key", &OnScreenButton::key)
      .field("toggle", &OnScreenButton::toggle);
  // This type has no fields to load; scene bindings reach it through the three handler names.
  r.add<SetActiveSwitch>("SetActiveSwitch")
      .handler("show", &SetActiveSwitch::show)
      .handler("hide", &SetActiveSwitch::hide)
      .handler("toggle", &SetActiveSwitch::toggle);
  r.add<UIParticleBurst>("UIParticleBurst")
      .field("count", &UIParticleBurst::count)
      .field("color", &UIParticleBurst::color)
      .field("duration", &UIParticleBurst::duration)
      .field("target", &UIParticleBurst::target)
      .field("sprite", &UIParticleBurst::sprite)
      .field("size", &UIParticleBurst::size)
      .handler("Play", &UIParticleBurst::Play)
      .handler("PlayCount", &UIParticleBurst::PlayCount);
  r.add<UIWorldPop>("UIWorldPop")
      .field("target", &UIWorldPop::target)
      .field("offset", &UIWorldPop::offset)
      .field("duration", &UIWorldPop::duration)
      .field("rise", &UIWorldPop::rise)
      .handler("Play", &UIWorldPop::Play);
  r.add<TargetIndicator>("TargetIndicator")
      .field("target", &TargetIndicator::target)
      .field("distanceText", &TargetIndicator::distanceText)
      .field("margin", &TargetIndicator::margin)
      .field("size", &TargetIndicator::size)
      .field("color", &TargetIndicator::color)
      .field("followOnScreen", &TargetIndicator::followOnScreen)
      .field("lift", &TargetIndicator::lift);

  // The alignment, fill method, icon and scale mode fields above have enum types, so these codecs
  // must be in place before a scene that sets them is read.
  registerUiCodecs();
  // The World is handed a pointer to the single shared instance, the same one that registers the
  // commands below.
  World::get().addSystem(&UiSystem::instance());
  UiSystem::instance().registerCommands();
}

}  // namespace engine
