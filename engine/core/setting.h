#pragma once
// A setting that a system copies into the library it wraps (a collider's
// size, a body's mass, an object's layer). Every write takes a fresh number
// from one clock, so the physics can tell with one load that none was
// written since its last step, and leave each collider's and body's
// settings alone instead of comparing them with what it holds. Like a
// transform's stamp, the clock says "written", not "different".

#include <cstdint>
#include <type_traits>
#include <utility>

namespace engine {

namespace setting_detail {
inline uint64_t clock = 0;  // main thread only, like the rest of the scene
}
// Moves on every write of any Setting.
inline uint64_t settingsClock() { return setting_detail::clock; }
inline void settingWritten() { ++setting_detail::clock; }

// Reads as the value; write it whole (`box->size = {1, 2, 1}`), members are
// read through get() or ->.
template <class T>
class Setting;
template <class T>
inline constexpr bool IsSettingType = false;
template <class T>
inline constexpr bool IsSettingType<Setting<T>> = true;

template <class T>
class Setting {
 public:
  Setting() = default;
  Setting(const T& v) : value_(v) {}  // NOLINT: initialises like the plain field it stands for
  Setting(const Setting& o) : value_(o.value_) { settingWritten(); }
  Setting& operator=(const Setting& o) { return *this = o.value_; }
  Setting& operator=(const T& v) {
    value_ = v;
    settingWritten();
    return *this;
  }
  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  const T* operator->() const { return &value_; }
  // Arithmetic reads the value, as the plain field would (`box.size * 0.5f`).
  template <class U, class = std::enable_if_t<!IsSettingType<U>>>
  friend auto operator+(const Setting& a, const U& b) -> decltype(std::declval<const T&>() + b) {
    return a.value_ + b;
  }
  template <class U, class = std::enable_if_t<!IsSettingType<U>>>
  friend auto operator-(const Setting& a, const U& b) -> decltype(std::declval<const T&>() - b) {
    return a.value_ - b;
  }
  template <class U, class = std::enable_if_t<!IsSettingType<U>>>
  friend auto operator*(const Setting& a, const U& b) -> decltype(std::declval<const T&>() * b) {
    return a.value_ * b;
  }
  template <class U, class = std::enable_if_t<!IsSettingType<U>>>
  friend auto operator/(const Setting& a, const U& b) -> decltype(std::declval<const T&>() / b) {
    return a.value_ / b;
  }
  template <class U, class = std::enable_if_t<!IsSettingType<U>>>
  friend auto operator+(const U& a, const Setting& b) -> decltype(a + std::declval<const T&>()) {
    return a + b.value_;
  }
  template <class U, class = std::enable_if_t<!IsSettingType<U>>>
  friend auto operator-(const U& a, const Setting& b) -> decltype(a - std::declval<const T&>()) {
    return a - b.value_;
  }
  template <class U, class = std::enable_if_t<!IsSettingType<U>>>
  friend auto operator*(const U& a, const Setting& b) -> decltype(a * std::declval<const T&>()) {
    return a * b.value_;
  }
  friend auto operator-(const Setting& a) -> decltype(-std::declval<const T&>()) { return -a.value_; }
  // The value in place, for the registry's field writers (scene files,
  // setFieldValue): handing it out counts as a write, so a reader costs
  // the physics one needless look, never a missed change.
  T* writable() {
    settingWritten();
    return &value_;
  }

 private:
  T value_{};
};

template <class T>
struct IsSetting : std::false_type {};
template <class T>
struct IsSetting<Setting<T>> : std::true_type {
  using Value = T;
};

}  // namespace engine
