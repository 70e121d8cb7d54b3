// Widgets as data: button bindings and listeners, slider values, text changes.

#include <gmock/gmock.h>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"

namespace engine {
namespace {
using ::testing::ElementsAre;

// Bound handlers and code listeners append to this one list, so a single comparison checks both
// what ran and in which order. It outlives each test, which is why SetUp clears it.
std::vector<std::string> calls;

// Stands in for a game behaviour with handlers a scene binds to.
class Menu : public Behaviour {
 public:
  // The prefix tells the route: "bound." handlers are registered by name in SetUp and reached
  // through a HandlerBinding, "code." methods are handed to addListener as member pointers.
  void onclickRestart() { calls.push_back("bound.restart"); }
  void addScore(int n) { calls.push_back("bound.add" + std::to_string(n)); }
  // std::to_string writes a float with six decimals, so 4 is logged as "bound.volume4.000000", the
  // form the slider tests expect.
  void onVolume(float v) { calls.push_back("bound.volume" + std::to_string(v)); }
  void clicked() { calls.push_back("code.clicked"); }
  void other() { calls.push_back("code.other"); }
  void volumeChanged(float v) { calls.push_back("code.volume" + std::to_string(v)); }
};

class WidgetTest : public ::testing::Test {
 protected:
  // The world and the registry are shared by the whole process, so each test starts from a reset
  // world. The handlers are registered before the bindings below name them.
  void SetUp() override {
    Log::setQuiet(true);
    World::get().reset();
    calls.clear();
    registerUiComponents();
    registry()
        .add<Menu>("TestMenu")
        .handler("onclickRestart", &Menu::onclickRestart)
        .handler("addScore", &Menu::addScore)
        .handler("onVolume", &Menu::onVolume);
    menu = GameObject::Create("Menu")->AddComponent<Menu>();
    button = GameObject::Create("Restart")->AddComponent<Button>();
    // With the last field false the handler gets the stored argument, so 5 is logged as
    // "bound.add5". The slider test sets it to true with an empty argument, and the handler then
    // gets the slider's value.
    button->onClick = {HandlerBinding{menu, "onclickRestart", {}, false},
                       HandlerBinding{menu, "addScore", 5, false}};
    slider = GameObject::Create("Volume")->AddComponent<Slider>();
    // The slider tests rest on this range of 0 to 10: 25 clamps to 10, and a normalized 0.25 means
    // 2.5.
    slider->minValue = 0;
    slider->maxValue = 10;
  }
  void TearDown() override {
    World::get().reset();
    Log::setQuiet(false);
  }
  Menu* menu = nullptr;
  Button* button = nullptr;
  Slider* slider = nullptr;
};

// A listener's key is its target and method, or its name. Five additions with two repeats leave
// three listeners.
TEST_F(WidgetTest, ClickRunsSceneBindingsThenCodeListenersOncePerKey) {
  EXPECT_TRUE(button->addListener(menu, &Menu::clicked));
  EXPECT_FALSE(button->addListener(menu, &Menu::clicked)) << "same target and method: kept once";
  EXPECT_TRUE(button->addListener(menu, &Menu::other));
  EXPECT_TRUE(button->addListener(ListenerKey::named("console"), [] { calls.push_back("code.console"); }));
  // The first function stays under a repeated name: the click below logs "code.console", never
  // "code.console2".
  EXPECT_FALSE(button->addListener(ListenerKey::named("console"), [] { calls.push_back("code.console2"); }));
  EXPECT_EQ(button->listenerCount(), 3u);

  // Bindings run first in list order, then code listeners in the order they were added.
  EXPECT_TRUE(button->click());
  EXPECT_THAT(calls,
              ElementsAre("bound.restart", "bound.add5", "code.clicked", "code.other", "code.console"));

  calls.clear();
  EXPECT_TRUE(button->removeListener(menu, &Menu::other));
  // The return value tells whether the key was there, so removing it a second time gives false.
  EXPECT_FALSE(button->removeListener(menu, &Menu::other));
  button->click();
  EXPECT_THAT(calls, ElementsAre("bound.restart", "bound.add5", "code.clicked", "code.console"));

  calls.clear();
  button->removeAllListeners();  // the scene's bindings stay
  button->click();
  EXPECT_THAT(calls, ElementsAre("bound.restart", "bound.add5"));
  EXPECT_EQ(button->onClick.size(), 2u);
}

TEST_F(WidgetTest, ListenersOfDifferentTargetsAreDifferentKeys) {
  Menu* second = GameObject::Create("Second")->AddComponent<Menu>();
  EXPECT_TRUE(button->addListener(menu, &Menu::clicked));
  EXPECT_TRUE(button->addListener(second, &Menu::clicked));
  // Without the two scene bindings the log holds the code listeners alone.
  button->onClick.clear();
  button->click();
  EXPECT_THAT(calls, ElementsAre("code.clicked", "code.clicked"));

  calls.clear();
  Destroy(second->gameObject());
  // No tick runs in this test, so the flush carries out the destruction before the next click.
  World::get().flushDestroyed();
  button->click();  // a gone target is skipped
  EXPECT_THAT(calls, ElementsAre("code.clicked"));
}

TEST_F(WidgetTest, ClickIsRefusedWhenNotInteractableOrHidden) {
  int observed = 0;
  // Observers belong to the class, not to one button, so the callback compares addresses to count
  // this button only. It captures a local by reference and must be removed before the test
  // returns.
  int id = Button::addClickObserver([&](const Button& b) { observed += &b == button; });
  // Each condition is restored before the next is broken, so every refusal has exactly one cause.
  button->interactable = false;
  EXPECT_FALSE(button->click());
  button->interactable = true;
  button->gameObject()->SetActive(false);
  EXPECT_FALSE(button->click());
  button->gameObject()->SetActive(true);
  button->setEnabled(false);
  EXPECT_FALSE(button->click());
  EXPECT_TRUE(calls.empty());
  button->setEnabled(true);
  EXPECT_TRUE(button->click());
  // Of four clicks only the accepted one reached the observer; the three refused ones were not
  // reported.
  EXPECT_EQ(observed, 1);
  Button::removeClickObserver(id);
  button->click();
  EXPECT_EQ(observed, 1);
}

TEST_F(WidgetTest, InstantiatedButtonKeepsBindingsButNotCodeListeners) {
  GameObject* panel = GameObject::Create("Panel");
  auto* localMenu = panel->AddComponent<Menu>();
  GameObject* child = GameObject::Create("Btn", panel->transform());
  auto* b = child->AddComponent<Button>();
  // The binding points at a component inside the tree that is about to be copied, which is the
  // case where the reference has to follow the copy.
  b->onClick = {HandlerBinding{localMenu, "onclickRestart", {}, false}};
  b->addListener(localMenu, &Menu::clicked);

  GameObject* copy = Instantiate(panel);
  auto* cb = copy->transform()->GetChild(0)->gameObject()->GetComponent<Button>();
  ASSERT_NE(cb, nullptr);
  ASSERT_EQ(cb->onClick.size(), 1u);
  // If the target were still localMenu, the copy's button would drive the original panel.
  EXPECT_EQ(cb->onClick[0].target.get(), copy->GetComponent<Menu>());
  EXPECT_EQ(cb->listenerCount(), 0u);
}

TEST_F(WidgetTest, SliderClampsAndNotifiesOnlyWhenTheValueChanges) {
  slider->onValueChanged = {HandlerBinding{menu, "onVolume", {}, true}};
  EXPECT_TRUE(slider->addListener(menu, &Menu::volumeChanged));
  EXPECT_FALSE(slider->addListener(menu, &Menu::volumeChanged));

  slider->setValue(4);
  EXPECT_THAT(calls, ElementsAre("bound.volume4.000000", "code.volume4.000000"));
  calls.clear();
  slider->setValue(4);  // unchanged: nobody hears about it
  EXPECT_TRUE(calls.empty());

  // The value is clamped before listeners hear of it: they get 10, not 25.
  slider->setValue(25);
  EXPECT_FLOAT_EQ(slider->value(), 10);
  EXPECT_THAT(calls, ElementsAre("bound.volume10.000000", "code.volume10.000000"));
  calls.clear();
  slider->setValue(11);  // clamps to the same value: no notice
  EXPECT_TRUE(calls.empty());
  slider->setValue(-3);
  EXPECT_FLOAT_EQ(slider->value(), 0);
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0);

  calls.clear();
  slider->setValueWithoutNotify(7);
  EXPECT_FLOAT_EQ(slider->value(), 7);
  EXPECT_TRUE(calls.empty());
  // NaN compares unequal to everything, so a plain "has it changed" test would accept it. The
  // slider has to keep 7 and stay silent.
  slider->setValue(std::numeric_limits<float>::quiet_NaN());
  EXPECT_FLOAT_EQ(slider->value(), 7);
  EXPECT_TRUE(calls.empty());

  // Only the code listener goes; the scene binding still reports the 2.
  slider->removeAllListeners();
  slider->setValue(2);
  EXPECT_THAT(calls, ElementsAre("bound.volume2.000000"));
}

TEST_F(WidgetTest, SliderWholeNumbersAndNormalizedValue) {
  slider->wholeNumbers = true;
  slider->setValue(3.6f);
  EXPECT_FLOAT_EQ(slider->value(), 4);
  // 0.25 of the range 0 to 10 is 2.5, stored as 3, so the normalized value reads back as 3 / 10
  // and not as the 0.25 passed in.
  slider->setNormalizedValue(0.25f);
  EXPECT_FLOAT_EQ(slider->value(), 3);  // 2.5 rounds to a whole number
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.3f);
  // An empty range would make the normalized value a division by zero; it has to read 0.
  slider->minValue = slider->maxValue = 5;
  EXPECT_FLOAT_EQ(slider->normalizedValue(), 0);
}

TEST_F(WidgetTest, TextReportsRealChangesOnly) {
  auto* t = GameObject::Create("Score")->AddComponent<Text>();
  std::vector<std::string> seen;
  int id = Text::addChangeObserver(
      [&](const Text& text, const std::string& old) { seen.push_back(old + "->" + text.text()); });
  t->setText("Keys: 1");
  t->setText("Keys: 1");
  t->setText("Keys: 2");
  Text::removeChangeObserver(id);
  t->setText("Keys: 3");
  // Four calls give two entries: the repeated text is no change, and the last call comes after the
  // observer was removed. The first old text is empty because a new Text starts so.
  EXPECT_THAT(seen, ElementsAre("->Keys: 1", "Keys: 1->Keys: 2"));
  EXPECT_EQ(t->text(), "Keys: 3");
}

TEST_F(WidgetTest, ImageFillStaysInRange) {
  auto* img = GameObject::Create("Bar")->AddComponent<Image>();
  for (auto [in, out] : std::vector<std::pair<float, float>>{
           {0.5f, 0.5f}, {-1, 0}, {3, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}}) {
    // fillAmount is a plain field that takes anything; fill() is the reading held to 0..1, with
    // NaN counted as 0.
    img->fillAmount = in;
    EXPECT_FLOAT_EQ(img->fill(), out) << in;
  }
}

TEST_F(WidgetTest, EveryWidgetIsRegisteredWithItsFields) {
  struct Want {
    const char* type;
    std::vector<const char*> fields;
  };
  for (const Want& w :
       std::vector<Want>{{"UIRect", {"anchorMin", "anchorMax", "pivot", "anchoredPosition", "sizeDelta"}},
                         {"Canvas", {"referenceResolution", "scaleMode", "matchWidthOrHeight"}},
                         {"Text", {"text", "fontSize", "color", "alignment"}},
                         {"Image", {"color", "sprite", "fillAmount", "fillMethod"}},
                         {"Button", {"interactable", "onClick"}},
                         {"Slider", {"minValue", "maxValue", "value", "wholeNumbers", "onValueChanged"}},
                         {"Panel", {"color"}}}) {
    const TypeInfo* t = registry().find(w.type);
    // This has to be an ASSERT, since the checks after it dereference the pointer.
    ASSERT_NE(t, nullptr) << w.type;
    EXPECT_NE(t->create, nullptr) << w.type;
    EXPECT_NE(t->clone, nullptr) << w.type;
    for (const char* f : w.fields) EXPECT_NE(t->findField(f), nullptr) << w.type << "." << f;
  }
  // The registered "value" field is the slider's own value.
  const FieldInfo* f = registry().find("Slider")->findField("value");
  *static_cast<float*>(f->address(slider)) = 6;
  EXPECT_FLOAT_EQ(slider->value(), 6);
}

}  // namespace
}  // namespace engine
