// Key bindings are kept in the settings store by their numbers, so a key
// that moves in the list would turn a player's stored binding into another
// key. The whole order is pinned here: new keys go in before Count.
#include "engine/platform/key_code.h"
#include "engine/platform/window_event.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(KeyCode, NumbersStayWhereStoredBindingsExpectThem) {
  const std::string kStoredOrder =
      "None A B C D E F G H I J K L M N O P Q R S T U V W X Y Z Alpha0 Alpha1 Alpha2 Alpha3 Alpha4 Alpha5 "
      "Alpha6 Alpha7 Alpha8 Alpha9 LeftArrow RightArrow UpArrow DownArrow Space Escape Return BackQuote Tab "
      "Backspace LeftShift RightShift LeftControl RightControl LeftAlt RightAlt F1 F2 F3 F4 F5 F6 F7 F8 F9 "
      "F10 F11 F12";
  std::string order;
  for (size_t i = 0; i < kKeyCount; ++i) {
    if (i) order += ' ';
    order += keyName(static_cast<KeyCode>(i));
  }
  // Keys added at the end keep every stored number; anything else breaks them.
  ASSERT_GE(order.size(), kStoredOrder.size());
  EXPECT_EQ(order.substr(0, kStoredOrder.size()), kStoredOrder);

  static_assert(static_cast<int>(GamepadButton::South) == 0 && static_cast<int>(GamepadButton::North) == 3 &&
                    static_cast<int>(GamepadButton::Start) == 6 &&
                    static_cast<int>(GamepadButton::DpadRight) == 14,
                "gamepad buttons are stored by number: add new ones before Other");
}

}  // namespace
}  // namespace engine
