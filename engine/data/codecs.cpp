/*
 * Turns JSON values from scene files into typed C++ fields, through a table of parse functions
 * keyed by type. registerCoreCodecs fills in the basic types, and findCodec gives nothing for a
 * type until it is registered. A codec that meets a bad value reports it to the LoadContext at its
 * JSON pointer and returns false, and the array codecs stop at the first such element. Handler
 * bindings finish later: parseBinding checks the form and hands the LoadContext a callback that
 * fills in the target. That callback keeps the field's address, so the field must not move in
 * between.
 */
#include "engine/data/codecs.h"

#include <cmath>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/json_file.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/registry.h"
#include "engine/data/scene_loader.h"

namespace engine::data {
using nlohmann::json;

namespace {
std::map<std::type_index, Codec>& codecs() {
  // Created on first use, so a codec can be registered before anything else here has run. It is
  // never deleted, so the table stays usable while other statics are torn down at exit.
  static auto* m = new std::map<std::type_index, Codec>();
  return *m;
}

bool num(const json& j, float& out, LoadContext& ctx, const std::string& ptr) {
  if (!j.is_number()) {
    ctx.error(ptr, "expected a number, found " + describe(j));
    return false;
  }
  std::optional<float> f = jsonFloat(j);
  if (!f) {
    ctx.error(ptr, "number out of range (beyond a float)");
    return false;
  }
  // Written only on success, so after a fault the field keeps its earlier value.
  out = *f;
  return true;
}

bool boolean(const json& j, bool& out, LoadContext& ctx, const std::string& ptr) {
  if (!j.is_boolean()) {
    ctx.error(ptr, "expected a boolean, found " + describe(j));
    return false;
  }
  out = j.get<bool>();
  return true;
}

bool floats(const json& j, float* out, size_t n, LoadContext& ctx, const std::string& ptr) {
  // The length must match exactly; a longer array is refused, not cut short.
  if (!j.is_array() || j.size() != n) {
    ctx.error(ptr, "expected an array of " + std::to_string(n) + " numbers, found " + describe(j));
    return false;
  }
  // Stops at the first bad element and adds its index to the pointer: for [1, "x", 3] at /pos the
  // fault is at /pos/1. Elements before it are already written, which is why callers pass a local
  // buffer.
  for (size_t i = 0; i < n; ++i)
    if (!num(j[i], out[i], ctx, ptr + "/" + std::to_string(i))) return false;
  return true;
}

template <class T>
void vectorCodec() {
  registerCodec(typeid(std::vector<T>),
                [](const json& j, void* out, LoadContext& ctx, const std::string& ptr) {
                  if (!j.is_array()) {
                    ctx.error(ptr, "expected an array, found " + describe(j));
                    return false;
                  }
                  // Looked up at parse time, so the codec for T may be registered after this
                  // vector codec, but must exist before the first value is read.
                  const Codec* inner = findCodec(typeid(T));
                  auto& v = *static_cast<std::vector<T>*>(out);
                  // Parsed in place: deferred references keep the address of their element.
                  v.assign(j.size(), T{});
                  for (size_t i = 0; i < j.size(); ++i) {
                    // std::vector<bool> packs its elements into bits, so no bool* to one exists;
                    // the value goes through a local instead.
                    if constexpr (std::is_same_v<T, bool>) {
                      bool b = false;
                      if (!(*inner)(j[i], &b, ctx, ptr + "/" + std::to_string(i))) return false;
                      v[i] = b;
                    } else {
                      if (!(*inner)(j[i], &v[i], ctx, ptr + "/" + std::to_string(i))) return false;
                    }
                  }
                  return true;
                });
}

bool parseBinding(const json& j, HandlerBinding& b, LoadContext& ctx, const std::string& ptr) {
  std::string target, handler;
  // Clears an argument left from a default, so a binding without "arg" ends up with none.
  b.arg = std::monostate{};
  if (j.is_string()) {
    std::string s = j.get<std::string>();
    auto colon = s.find(':');
    auto dot = s.rfind('.');
    // In "@Canvas/Menu:MainMenu.onClickPlay" the colon is at 12 and the last dot at 21, giving the
    // target "@Canvas/Menu:MainMenu" and the handler "onClickPlay". "@A.b:C" fails because its
    // only dot comes before the colon.
    if (s.rfind("@", 0) != 0 || colon == std::string::npos || dot == std::string::npos || dot < colon) {
      ctx.error(ptr,
                "expected a handler binding like \"@Canvas/Menu:MainMenu.onClickPlay\", found \"" + s + "\"");
      return false;
    }
    target = s.substr(0, dot);
    handler = s.substr(dot + 1);
  } else if (j.is_object()) {
    for (auto& [k, v] : j.items()) {
      // Unknown keys are faults, so a misspelt "passValue" is reported instead of quietly ignored.
      if (k != "target" && k != "handler" && k != "arg" && k != "passValue") {
        ctx.error(ptr + "/" + k, "unknown key in a handler binding");
        return false;
      }
    }
    if (!j.contains("target") || !j["target"].is_string() || !j.contains("handler") ||
        !j["handler"].is_string()) {
      ctx.error(ptr, "a handler binding needs \"target\" and \"handler\" strings");
      return false;
    }
    target = j["target"].get<std::string>();
    handler = j["handler"].get<std::string>();
    if (j.contains("arg")) {
      const json& a = j["arg"];
      if (a.is_boolean()) {
        b.arg = a.get<bool>();
      } else if (a.is_number_integer()) {
        auto i = jsonInteger(a, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        if (!i) {
          ctx.error(ptr + "/arg", "integer out of the 32-bit range");
          return false;
        }
        b.arg = static_cast<int>(*i);
      } else if (a.is_number()) {
        float f = 0;
        if (!num(a, f, ctx, ptr + "/arg")) return false;
        b.arg = f;
      } else if (a.is_string())
        b.arg = a.get<std::string>();
      else {
        ctx.error(ptr + "/arg", "a handler argument is an int, float, bool or string, found " + describe(a));
        return false;
      }
    }
    if (j.contains("passValue") && !boolean(j["passValue"], b.passValue, ctx, ptr + "/passValue"))
      return false;
  } else {
    ctx.error(ptr, "expected a handler binding, found " + describe(j));
    return false;
  }
  // "Type" in "@path:Type" names the component; the handler must exist on it.
  std::string typeName;
  // The type name is used only in the error text here; the target goes to deferRef whole.
  if (auto colon = target.find(':'); colon != std::string::npos) typeName = target.substr(colon + 1);
  // Maps the type held by the variant to an ArgKind; an empty argument becomes None.
  ArgKind want = std::visit(
      [](auto&& x) {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, int>)
          return ArgKind::Int;
        else if constexpr (std::is_same_v<X, float>)
          return ArgKind::Float;
        else if constexpr (std::is_same_v<X, bool>)
          return ArgKind::Bool;
        else if constexpr (std::is_same_v<X, std::string>)
          return ArgKind::String;
        else
          return ArgKind::None;
      },
      b.arg);
  bool passValue = b.passValue;
  // A raw pointer to the caller's field, used when the reference is resolved. This is why
  // vectorCodec sizes its vector before parsing: growing it later would move the bindings.
  HandlerBinding* slot = &b;
  ctx.deferRef(
      ptr, target,
      [slot, handler, want, passValue](Object* o) {
        auto* c = dynamic_cast<Component*>(o);
        if (!c) return false;
        const TypeInfo* t = registry().typeOf(*c);
        const HandlerInfo* h = t ? t->findHandler(handler) : nullptr;
        if (!h) return false;
        // An int is accepted where the handler takes a float, so 3 fits, but 3.0 does not fit an
        // int handler. With passValue the kind of the fixed argument is not compared at all.
        bool argOk = passValue || h->arg == want || (h->arg == ArgKind::Float && want == ArgKind::Int);
        if (!argOk) return false;
        // Reached only when component, handler and argument all fit; each failure above returns
        // false and leaves the target unset.
        slot->target = c;
        slot->handler = handler;
        return true;
      },
      "handler '" + (typeName.empty() ? std::string() : typeName + ".") + handler +
          "' (unknown handler or wrong argument)");
  // The name is stored at once, so true here means the binding is well formed, not that its
  // handler exists.
  b.handler = handler;
  return true;
}
}  // namespace

// Registering a type again replaces its earlier codec.
void registerCodec(std::type_index type, Codec codec) { codecs()[type] = std::move(codec); }
const Codec* findCodec(std::type_index type) {
  auto it = codecs().find(type);
  // The pointer stays valid while other types are registered, since std::map does not move its
  // entries.
  return it == codecs().end() ? nullptr : &it->second;
}

std::string describe(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a boolean";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::number_float:
      return "a number";
    // The JSON library keeps signed and unsigned integers as separate types; both read the same in
    // messages. A fraction is "a number", so 1.5 in an int field gives "expected an integer, found
    // a number".
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "an integer";
    default:
      return "an unsupported value";
  }
}

void registerCoreCodecs() {
  registerCodec<bool>(boolean);
  registerCodec<int>([](const json& j, int& v, LoadContext& ctx, const std::string& ptr) {
    // Decided by how the value is written: 2.0 is refused even though it is whole.
    if (!j.is_number_integer()) {
      ctx.error(ptr, "expected an integer, found " + describe(j));
      return false;
    }
    auto i = jsonInteger(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (!i) {
      ctx.error(ptr, "integer out of the 32-bit range");
      return false;
    }
    v = static_cast<int>(*i);
    return true;
  });
  registerCodec<float>(
      [](const json& j, float& v, LoadContext& ctx, const std::string& ptr) { return num(j, v, ctx, ptr); });
  registerCodec<std::string>([](const json& j, std::string& v, LoadContext& ctx, const std::string& ptr) {
    if (!j.is_string()) {
      ctx.error(ptr, "expected a string, found " + describe(j));
      return false;
    }
    v = j.get<std::string>();
    return true;
  });
  registerCodec<Vec2>([](const json& j, Vec2& v, LoadContext& ctx, const std::string& ptr) {
    // Parsed into a local array first, so a fault in the second number leaves v untouched.
    float f[2];
    if (!floats(j, f, 2, ctx, ptr)) return false;
    v = {f[0], f[1]};
    return true;
  });
  registerCodec<Vec3>([](const json& j, Vec3& v, LoadContext& ctx, const std::string& ptr) {
    float f[3];
    if (!floats(j, f, 3, ctx, ptr)) return false;
    v = {f[0], f[1], f[2]};
    return true;
  });
  registerCodec<Quat>([](const json& j, Quat& q, LoadContext& ctx, const std::string& ptr) {
    float f[4];
    // Four numbers are a quaternion, three are Euler angles. Any other length falls through to the
    // three-number check and is reported there.
    if (j.is_array() && j.size() == 4) {
      if (!floats(j, f, 4, ctx, ptr)) return false;
      // In doubles: the squares of floats near their limit overflow.
      double m =
          std::sqrt(double(f[0]) * f[0] + double(f[1]) * f[1] + double(f[2]) * f[2] + double(f[3]) * f[3]);
      // Written as a negation so that a NaN length is refused too.
      if (!(m > kEpsilon)) {
        ctx.error(ptr, "a rotation quaternion cannot be zero");
        return false;
      }
      // Scaled to unit length: [0, 0, 0, 2] has length 2 and is stored as 0, 0, 0, 1.
      q = Quat{float(f[0] / m), float(f[1] / m), float(f[2] / m), float(f[3] / m)};
      return true;
    }
    if (!floats(j, f, 3, ctx, ptr)) return false;
    q = Quat::euler(f[0], f[1], f[2]);
    return true;
  });
  registerCodec<Color>([](const json& j, Color& c, LoadContext& ctx, const std::string& ptr) {
    if (j.is_string()) {
      std::string s = j.get<std::string>();
      // Seven characters are "#" and six digits, nine add alpha. Checking the digits first matters
      // because std::stoi throws on text that does not start with a number.
      if ((s.size() == 7 || s.size() == 9) && s[0] == '#' &&
          s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
        auto hex = [&](size_t i) {
          return static_cast<float>(std::stoi(s.substr(i, 2), nullptr, 16)) / 255.0f;
        };
        // "#FF8000" gives 1, 128/255 (about 0.502) and 0, with alpha 1 because there is no fourth
        // pair.
        c = {hex(1), hex(3), hex(5), s.size() == 9 ? hex(7) : 1.0f};
        return true;
      }
      ctx.error(ptr, "expected a colour \"#RRGGBB\" or [r, g, b(, a)], found \"" + s + "\"");
      return false;
    }
    // The fourth value stays 1 when only three are given, so [r, g, b] is opaque.
    float f[4] = {1, 1, 1, 1};
    if (j.is_array() && j.size() == 3) {
      if (!floats(j, f, 3, ctx, ptr)) return false;
    } else if (!floats(j, f, 4, ctx, ptr)) {
      return false;
    }
    c = {f[0], f[1], f[2], f[3]};
    return true;
  });
  registerCodec<LayerMask>([](const json& j, LayerMask& m, LoadContext& ctx, const std::string& ptr) {
    if (j.is_number_integer()) {
      // The integer is taken as the bits themselves: 5 selects layers 0 and 2. Negative values are
      // out of range.
      auto bits = jsonInteger(j, 0, std::numeric_limits<uint32_t>::max());
      if (!bits) {
        ctx.error(ptr, "a layer mask as an integer holds 32 bits (0..4294967295)");
        return false;
      }
      m = LayerMask(static_cast<uint32_t>(*bits));
      return true;
    }
    if (j.is_string()) {
      std::string s = j.get<std::string>();
      // Only these three words are accepted as a string; a single layer still has to be written as
      // an array of one name.
      if (s == "Everything")
        m = LayerMask::everything();
      else if (s == "Nothing")
        m = LayerMask::none();
      else if (s == "Default Raycast")
        m = LayerMask::defaultRaycastLayers();
      else {
        ctx.error(
            ptr,
            "expected a layer mask (an array of layer names, \"Everything\", \"Nothing\" or an integer)");
        return false;
      }
      return true;
    }
    if (!j.is_array()) {
      ctx.error(ptr, "expected a layer mask (an array of layer names), found " + describe(j));
      return false;
    }
    uint32_t v = 0;
    for (size_t i = 0; i < j.size(); ++i) {
      // An entry that is not a string gets -1, so it is reported like an unknown name.
      int l = j[i].is_string() ? Layers::nameToLayer(j[i].get<std::string>()) : -1;
      if (l < 0) {
        ctx.error(ptr + "/" + std::to_string(i), "unknown layer name");
        return false;
      }
      // Layers 0 and 3 give 1 + 8 = 9. Repeated names change nothing, and an empty array gives an
      // empty mask.
      v |= 1u << l;
    }
    m = LayerMask(v);
    return true;
  });
  registerCodec<AnimationCurve>(
      [](const json& j, AnimationCurve& c, LoadContext& ctx, const std::string& ptr) {
        // A curve is either a bare array of keys or an object with "keys"; both are read by the
        // loop below, and kp keeps the error pointer right for each.
        const json* keys = &j;
        // The default for both forms; only an object can turn it off.
        c.smooth = true;
        std::string kp = ptr;
        if (j.is_object()) {
          if (!j.contains("keys")) {
            ctx.error(ptr, "a curve object needs \"keys\"");
            return false;
          }
          keys = &j["keys"];
          kp = ptr + "/keys";
          for (auto& [k, v] : j.items())
            if (k != "keys" && k != "smooth") {
              ctx.error(ptr + "/" + k, "unknown key in a curve (keys, smooth)");
              return false;
            }
          if (j.contains("smooth") && !boolean(j["smooth"], c.smooth, ctx, ptr + "/smooth")) return false;
        }
        if (!keys->is_array()) {
          ctx.error(kp, "expected an array of [time, value] keys, found " + describe(*keys));
          return false;
        }
        // Drops the keys the field had by default, so they do not mix with the ones from the file.
        c.keys.clear();
        for (size_t i = 0; i < keys->size(); ++i) {
          float f[2];
          if (!floats((*keys)[i], f, 2, ctx, kp + "/" + std::to_string(i))) return false;
          // Equal times are allowed, so [[0, 0], [1, 1], [1, 0]] loads with a step at 1, while
          // [[1, 0], [0, 1]] fails at its second key. An empty array is accepted and leaves a
          // curve without keys.
          if (!c.keys.empty() && f[0] < c.keys.back().time) {
            ctx.error(kp + "/" + std::to_string(i), "curve keys must be sorted by time");
            return false;
          }
          c.keys.push_back({f[0], f[1]});
        }
        return true;
      });
  registerCodec<HandlerBinding>(parseBinding);
  // Only these element types get a vector codec here; a std::vector of another type needs its own
  // registration before findCodec can return one.
  vectorCodec<float>();
  vectorCodec<int>();
  vectorCodec<bool>();
  vectorCodec<std::string>();
  vectorCodec<Vec3>();
  vectorCodec<Color>();
  vectorCodec<HandlerBinding>();
}

}  // namespace engine::data
