/*
 * Reads scene and prefab JSON into template objects held in a bundle, then hands back a build step
 * that makes live objects of them. One FileLoader works on each file: it builds the tree, queues
 * "@" references, resolves them against the file's roots, then runs the component checks. A prefab
 * met on the way gets its own FileLoader, and a Shared carries the bundle, fault list, finished
 * prefabs and nesting state between them. Faults are collected in that list, and stages compare
 * its length with an earlier length to decide whether to go on.
 */
#include "engine/data/scene_loader.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/core/component.h"
#include "engine/core/json_file.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/codecs.h"

namespace engine::data {
using nlohmann::json;
namespace fs = std::filesystem;

namespace {
// The string is allocated once and never freed, so it can still be read while other static objects
// are destroyed at exit.
std::string& rootStore() {
  static auto* r = new std::string();
  return *r;
}

// Escapes a key for a JSON pointer one character at a time, so the "~" that an escape brings in is
// not escaped again: the key "a/b~c" under "/x" gives "/x/a~1b~0c".
std::string ptrAdd(const std::string& p, const std::string& key) {
  std::string k;
  for (char c : key) {
    if (c == '~')
      k += "~0";
    else if (c == '/')
      k += "~1";
    else
      k += c;
  }
  return p + "/" + k;
}
std::string ptrAdd(const std::string& p, size_t i) { return p + "/" + std::to_string(i); }

// Objects inside one another, counting those that prefabs bring in (the
// game's deepest is 9); the loader, Transform::Find and the world's walks
// recurse, so a file that nests further is refused rather than trusted.
constexpr int kMaxObjectDepth = 64;
// Prefabs that use prefabs that use prefabs...
constexpr size_t kMaxPrefabNesting = 16;

// State shared by the files of one load (a scene and the prefabs it uses).
struct Shared {
  // Templates of the load are made under this id, so destroying the bundle is how a failed scene
  // load is undone.
  uint64_t bundle = 0;
  // Not owned. It may already hold the faults of earlier files, so compare its size with an
  // earlier size instead of testing for empty.
  std::vector<LoadError>* errors = nullptr;
  // A prefab enters only once it has loaded without a fault, and later uses in the same load share
  // that template.
  std::map<std::string, GameObject*> templates;  // prefab path -> template
  std::vector<std::string> stack;                // files being loaded, for cycles
  int depth = 0;                                 // objects being built, one inside another
};

// Counts one level of objects for as long as it lives.
struct DepthGuard {
  explicit DepthGuard(int& d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  int& depth;
};

// Holds the state of one file. The built roots must be in roots_ before resolve, since paths are
// searched there, and resolve must come before runLoadedChecks. A nested loader writes to the same
// fault list but under its own file name.
class FileLoader : public LoadContext {
 public:
  FileLoader(Shared& shared, std::string file) : shared_(shared), file_(std::move(file)) {}

  void error(const std::string& pointer, const std::string& message) override {
    shared_.errors->push_back(LoadError{file_, pointer, message});
  }
  const std::string& file() const override { return file_; }
  std::string assetPath(const std::string& rel) const override {
    return (fs::path(assetRoot()) / rel).string();
  }

  // Queues an assignment for resolve. The object being filled is stored with it, because "@." and
  // "@./" paths start there and current_ has moved on by the time the queue is worked through.
  void deferRef(const std::string& pointer, const std::string& path, std::function<bool(Object*)> assign,
                const std::string& expectedType) override {
    deferred_.push_back(Deferred{pointer, path, std::move(assign), expectedType, current_});
  }

  // Returns the template of a prefab, from the cache when this load has already finished it. A
  // fault inside the prefab is listed under the prefab's own file first, then at the pointer that
  // named it, so the chain can be followed back. The path text is the key for both the cache and
  // the cycle test.
  GameObject* loadTemplate(const std::string& pointer, const std::string& prefabPath) override {
    auto it = shared_.templates.find(prefabPath);
    if (it != shared_.templates.end()) return it->second;
    // A prefab still being built is not in templates yet but is on the stack. If a uses b and b
    // uses a, the second a is refused here; without this the two would load each other until the
    // nesting limit.
    for (auto& f : shared_.stack)
      if (f == prefabPath) {
        error(pointer, "prefab '" + prefabPath + "' includes itself");
        return nullptr;
      }
    if (shared_.stack.size() >= kMaxPrefabNesting) {
      error(pointer, "prefabs nested more than " + std::to_string(kMaxPrefabNesting) + " deep at '" +
                         prefabPath + "'");
      return nullptr;
    }
    std::string text, why;
    if (!readTextFile(assetPath(prefabPath), &text, &why)) {
      error(pointer, "bad prefab: cannot read '" + prefabPath + "' (" + why + ")");
      return nullptr;
    }
    json j;
    JsonFault fault;
    if (!parseJson(text, &j, &fault)) {
      shared_.errors->push_back(LoadError{prefabPath, fault.pointer, fault.message});
      error(pointer, "bad prefab: '" + prefabPath + "' is not valid JSON (see above)");
      return nullptr;
    }
    // Remembered so that this prefab is judged by whether the list grew, not by faults that were
    // there before.
    size_t before = shared_.errors->size();
    shared_.stack.push_back(prefabPath);
    FileLoader sub(shared_, prefabPath);
    GameObject* root = sub.buildObject(j, nullptr, "");
    // Must come before resolve: "@A/B" in the prefab is searched from this root.
    if (root) sub.roots_.push_back(root);
    sub.resolve();
    // The checks expect references to be set, so a fault so far skips them. The test after the pop
    // also catches faults that the checks themselves add.
    if (shared_.errors->size() == before) sub.runLoadedChecks();
    shared_.stack.pop_back();
    if (!root || shared_.errors->size() != before) {
      error(pointer, "bad prefab: '" + prefabPath + "' has faults (see above)");
      return nullptr;
    }
    // Stored after its own references are resolved, so the outer file has only the references it
    // wrote itself left to resolve.
    shared_.templates[prefabPath] = root;
    return root;
  }

  // Builds one object (and its children) as a template; null on a fault.
  GameObject* buildObject(const json& j, Transform* parent, const std::string& ptr) {
    if (!j.is_object()) {
      error(ptr, "expected an object, found " + describe(j));
      return nullptr;
    }
    // Counted before the test, so the 64th level is accepted and the 65th refused. The guard gives
    // the level back on whichever return is taken.
    DepthGuard level(shared_.depth);
    if (shared_.depth > kMaxObjectDepth) {
      error(ptr, "objects nested more than " + std::to_string(kMaxObjectDepth) +
                     " deep (children and prefabs inside one another)");
      return nullptr;
    }
    static const std::set<std::string> keys = {"name",       "tag",      "layer",  "active",   "transform",
                                               "components", "children", "prefab", "overrides"};
    // Tested before anything is created, so a misspelt key is a fault instead of being silently
    // ignored.
    for (auto& [k, v] : j.items())
      if (!keys.count(k)) {
        error(ptrAdd(ptr, k), "unknown key '" + k + "' in an object");
        return nullptr;
      }
    GameObject* go = nullptr;
    if (j.contains("prefab")) {
      if (!j["prefab"].is_string()) {
        error(ptrAdd(ptr, "prefab"), "expected a prefab path, found " + describe(j["prefab"]));
        return nullptr;
      }
      GameObject* tmpl = loadTemplate(ptrAdd(ptr, "prefab"), j["prefab"].get<std::string>());
      if (!tmpl) return nullptr;
      // The instance is a copy, so the keys and overrides applied below leave the cached template
      // unchanged for its next use.
      go = World::get().copyAsTemplate(tmpl, parent, shared_.bundle);
    } else {
      std::string name = "GameObject";
      // The name is needed to create the object, so its type is checked here, ahead of
      // applyObjectKeys. An instance's name is left to that method.
      if (j.contains("name") && !j["name"].is_string()) {
        error(ptrAdd(ptr, "name"), "expected a string, found " + describe(j["name"]));
        return nullptr;
      }
      if (j.contains("name")) name = j["name"].get<std::string>();
      // A child is attached to its parent at creation. A root has no parent, so it is made as a
      // template of the bundle.
      go = parent ? World::get().createObject(name, parent)
                  : World::get().createTemplate(name, shared_.bundle);
    }
    // The object's own keys go first, so an override path can also reach a child that this entry
    // has just added.
    if (!applyObjectKeys(go, j, ptr, true)) return nullptr;
    if (j.contains("overrides")) {
      const json& ov = j["overrides"];
      std::string op = ptrAdd(ptr, "overrides");
      if (!ov.is_array()) {
        error(op, "expected an array of overrides, found " + describe(ov));
        return nullptr;
      }
      for (size_t i = 0; i < ov.size(); ++i) {
        std::string ip = ptrAdd(op, i);
        if (!ov[i].is_object() || !ov[i].contains("path") || !ov[i]["path"].is_string()) {
          error(ip, "an override needs a \"path\" string");
          return nullptr;
        }
        Transform* t = go->transform()->Find(ov[i]["path"].get<std::string>());
        if (!t) {
          error(ptrAdd(ip, "path"),
                "no child '" + ov[i]["path"].get<std::string>() + "' in this prefab instance");
          return nullptr;
        }
        json rest = ov[i];
        rest.erase("path");
        if (!applyObjectKeys(t->gameObject(), rest, ip, true)) return nullptr;
      }
    }
    return go;
  }

  // name/tag/layer/active/transform/components/children onto an existing object.
  bool applyObjectKeys(GameObject* go, const json& j, const std::string& ptr, bool allowChildren) {
    if (j.contains("name")) {
      if (!j["name"].is_string())
        return fail(ptrAdd(ptr, "name"), "expected a string, found " + describe(j["name"]));
      go->name = j["name"].get<std::string>();
    }
    if (j.contains("tag")) {
      if (!j["tag"].is_string())
        return fail(ptrAdd(ptr, "tag"), "expected a string, found " + describe(j["tag"]));
      go->tag = j["tag"].get<std::string>();
    }
    if (j.contains("layer")) {
      const json& l = j["layer"];
      // -1 means no usable layer. A number is range-tested in 64 bits before it is narrowed, so
      // 4294967297 is refused and not taken as layer 1.
      int layer = -1;
      if (l.is_string())
        layer = Layers::nameToLayer(l.get<std::string>());
      else if (l.is_number_integer() && l.get<int64_t>() >= 0 && l.get<int64_t>() < 32)
        layer = static_cast<int>(l.get<int64_t>());
      if (layer < 0) return fail(ptrAdd(ptr, "layer"), "expected a layer name or a number 0..31");
      go->layer = layer;
    }
    if (j.contains("active")) {
      if (!j["active"].is_boolean())
        return fail(ptrAdd(ptr, "active"), "expected a boolean, found " + describe(j["active"]));
      go->SetActive(j["active"].get<bool>());
    }
    if (j.contains("transform") && !applyTransform(go->transform(), j["transform"], ptrAdd(ptr, "transform")))
      return false;
    if (j.contains("components")) {
      const json& cs = j["components"];
      std::string cp = ptrAdd(ptr, "components");
      if (!cs.is_array()) return fail(cp, "expected an array of components, found " + describe(cs));
      // Only components the object had before this entry (from its prefab) can be
      // overridden, each once; two of a type written here are two components.
      std::vector<Component*> overridable;
      // Gathered before the loop below adds anything. Index 0 is left out, so an entry never
      // matches the component held there.
      for (size_t i = 1; i < go->components().size(); ++i) overridable.push_back(go->components()[i].get());
      for (size_t i = 0; i < cs.size(); ++i)
        if (!applyComponent(go, cs[i], ptrAdd(cp, i), overridable)) return false;
    }
    if (j.contains("children")) {
      if (!allowChildren) return fail(ptrAdd(ptr, "children"), "an override cannot add children");
      const json& ch = j["children"];
      std::string chp = ptrAdd(ptr, "children");
      if (!ch.is_array()) return fail(chp, "expected an array of objects, found " + describe(ch));
      for (size_t i = 0; i < ch.size(); ++i)
        if (!buildObject(ch[i], go->transform(), ptrAdd(chp, i))) return false;
    }
    return true;
  }

  // Changes only the parts that are named; the others keep what the object has, which for an
  // instance is the prefab's value. The Vec3, Quat and float codecs must be registered before a
  // load, because the lookups are used directly.
  bool applyTransform(Transform* t, const json& j, const std::string& ptr) {
    if (!j.is_object()) return fail(ptr, "expected an object, found " + describe(j));
    for (auto& [k, v] : j.items()) {
      std::string kp = ptrAdd(ptr, k);
      // Decoded into a plain value and assigned, so the transform stamps the change.
      if (k == "position") {
        Vec3 p = t->localPosition;
        if (!(*findCodec(typeid(Vec3)))(v, &p, *this, kp)) return false;
        t->localPosition = p;
      } else if (k == "rotation") {
        Quat q = t->localRotation;
        if (!(*findCodec(typeid(Quat)))(v, &q, *this, kp)) return false;
        t->localRotation = q;
      } else if (k == "scale") {
        // One number is a uniform scale; it passes the same check as each number of the array.
        Vec3 sc = t->localScale;
        if (v.is_number()) {
          float s = 1;
          if (!(*findCodec(typeid(float)))(v, &s, *this, kp)) return false;
          sc = {s, s, s};
        } else if (!(*findCodec(typeid(Vec3)))(v, &sc, *this, kp)) {
          return false;
        }
        t->localScale = sc;
      } else {
        return fail(kp, "unknown key '" + k + "' in a transform (position, rotation, scale)");
      }
    }
    return true;
  }

  bool applyComponent(GameObject* go, const json& j, const std::string& ptr,
                      std::vector<Component*>& overridable) {
    if (!j.is_object()) return fail(ptr, "expected a component object, found " + describe(j));
    if (!j.contains("type") || !j["type"].is_string())
      return fail(ptrAdd(ptr, "type"), "a component needs a \"type\" string");
    std::string type = j["type"].get<std::string>();
    const TypeInfo* info = registry().find(type);
    if (!info || !info->create) return fail(ptrAdd(ptr, "type"), "unknown component type '" + type + "'");
    Component* c = nullptr;
    // A prefab instance overrides the fields of a component it already has.
    for (auto it = overridable.begin(); it != overridable.end(); ++it)
      if (registry().typeOf(**it) == info) {
        c = *it;
        // Taken off the list so a second entry cannot write over the first. With one such
        // component in the prefab and two entries here, the first entry changes it and the second
        // adds another.
        overridable.erase(it);
        break;
      }
    if (!c) c = go->addComponent(info->create());
    // Noted now with its pointer, run after resolve. A component that came with a prefab is
    // checked again for this file only if this file names it.
    if (info->loadedCheck) checked_.push_back(Checked{c, ptr});
    GameObject* saved = current_;
    // deferRef stores this object as the holder of references found in the fields below, which is
    // what "@." resolves to.
    current_ = go;
    bool ok = true;
    // nlohmann::json sorts object keys by default, so fields are applied in key order, not in the
    // order written. Reading one field must not rely on another having been read before it.
    for (auto& [k, v] : j.items()) {
      if (k == "type") continue;
      std::string kp = ptrAdd(ptr, k);
      if (k == "enabled") {
        if (!v.is_boolean()) {
          ok = fail(kp, "expected a boolean, found " + describe(v));
          // Faults leave the loop by break, not return, so current_ is still put back below.
          break;
        }
        c->setEnabled(v.get<bool>());
        continue;
      }
      const FieldInfo* f = info->findField(k);
      if (!f) {
        ok = fail(kp, "unknown field '" + k + "' of " + type);
        break;
      }
      if (!applyField(*f, c, v, kp)) {
        ok = false;
        break;
      }
    }
    current_ = saved;
    return ok;
  }

  // Handles three kinds of field: a plain value goes through its codec, a single reference through
  // applyRef, and what remains is a list of references. The address points into the component
  // itself, so values are written in place.
  bool applyField(const FieldInfo& f, Component* c, const json& v, const std::string& ptr) {
    void* addr = f.address(c);
    if (f.kind == FieldInfo::Kind::Value) {
      const Codec* codec = findCodec(f.type);
      if (!codec) return fail(ptr, "field '" + f.name + "' has a type that scene files cannot hold");
      if (!(*codec)(v, addr, *this, ptr)) return false;
      // The check sees the value already stored in the field. It may set at to a deeper pointer,
      // such as "/2" for a third element, which is added to the field's own pointer.
      if (f.check) {
        std::string at;
        if (std::string fault = f.check(addr, &at); !fault.empty()) return fail(ptr + at, fault);
      }
      return true;
    }
    if (f.kind == FieldInfo::Kind::Ref) {
      // Cleared first, so that null ends as no reference even where the prefab had set one.
      f.clearRefs(addr);
      return applyRef(f, addr, v, ptr);
    }
    if (!v.is_array()) return fail(ptr, "expected an array of references, found " + describe(v));
    f.resizeRefs(addr, v.size());
    for (size_t i = 0; i < v.size(); ++i) {
      // A null is skipped but keeps its place: in ["@A", null, "@B"], B is assigned at index 2.
      if (v[i].is_null()) continue;
      // This may run in resolve, long after this function has returned, so it copies f. addr stays
      // a plain pointer into the component, which must not move until then.
      auto setAt = [f, addr, i](Object* o) { return f.assignRefAt(addr, i, o); };
      if (!refFromJson(v[i], ptrAdd(ptr, i), setAt, f.refType)) return false;
    }
    return true;
  }

  bool applyRef(const FieldInfo& f, void* addr, const json& v, const std::string& ptr) {
    if (v.is_null()) return true;
    return refFromJson(
        v, ptr, [f, addr](Object* o) { return f.assignRef(addr, o); }, f.refType);
  }

  // A "prefab:" reference is loaded and assigned at once, since its template does not depend on
  // the rest of this file. An "@" reference may name an object that is not built yet, so it is
  // queued. The type is used only in messages; assign decides what fits.
  bool refFromJson(const json& v, const std::string& ptr, std::function<bool(Object*)> assign,
                   const std::string& type) {
    if (!v.is_string())
      return fail(ptr, "expected a reference (\"@path\" or \"prefab:file\"), found " + describe(v));
    std::string s = v.get<std::string>();
    if (s.rfind("prefab:", 0) == 0) {
      GameObject* t = loadTemplate(ptr, s.substr(7));
      if (!t) return false;
      if (!assignToCandidates(t, "", assign)) return fail(ptr, "prefab '" + s.substr(7) + "' has no " + type);
      return true;
    }
    if (s.empty() || s[0] != '@')
      return fail(ptr, "expected a reference (\"@path\" or \"prefab:file\"), found \"" + s + "\"");
    deferRef(ptr, s, std::move(assign), type);
    return true;
  }

  // Offers the object, its Transform and then its components to assign, stopping at the first one
  // it accepts. With an empty typeName the field's own type decides; a given name narrows what is
  // offered.
  static bool assignToCandidates(GameObject* go, const std::string& typeName,
                                 const std::function<bool(Object*)>& assign) {
    if (typeName.empty() || typeName == "GameObject")
      if (assign(go)) return true;
    if (typeName.empty() || typeName == "Transform")
      if (assign(go->transform())) return true;
    for (auto& c : go->components()) {
      if (!typeName.empty()) {
        const TypeInfo* t = registry().typeOf(*c);
        if (!t || t->name != typeName) continue;
      }
      if (assign(c.get())) return true;
    }
    return false;
  }

  // Takes a path without its "@" and type part. "." and "./" paths start at the holder, others at
  // a root: "A/B/C" looks for a root named A, then for "B/C" below it.
  GameObject* findPath(const std::string& path, GameObject* holder) {
    if (path == ".") return holder;
    if (path.rfind("./", 0) == 0) {
      if (!holder) return nullptr;
      Transform* t = holder->transform()->Find(path.substr(2));
      return t ? t->gameObject() : nullptr;
    }
    std::string head = path, rest;
    if (auto slash = path.find('/'); slash != std::string::npos) {
      head = path.substr(0, slash);
      rest = path.substr(slash + 1);
    }
    // Roots may share a name, so one that lacks the rest of the path does not end the search. The
    // first that has it wins.
    for (GameObject* r : roots_) {
      if (r->name != head) continue;
      if (rest.empty()) return r;
      if (Transform* t = r->transform()->Find(rest)) return t->gameObject();
    }
    return nullptr;
  }

  // Runs once the tree is built, so a reference may name an object written later in the file. A
  // fault does not stop the loop, so one load can report several bad references.
  void resolve() {
    for (auto& d : deferred_) {
      std::string body = d.path.substr(1);
      std::string typeName;
      // "@A/B:Type" splits into "A/B" and "Type" at the first colon, so an object whose name holds
      // a colon cannot be reached by a path.
      if (auto colon = body.find(':'); colon != std::string::npos) {
        typeName = body.substr(colon + 1);
        body = body.substr(0, colon);
      }
      GameObject* go = findPath(body, d.holder);
      if (!go) {
        error(d.pointer, "dangling reference '" + d.path + "': no object at that path");
        continue;
      }
      if (!assignToCandidates(go, typeName, d.assign))
        error(d.pointer, "reference '" + d.path + "' has no " + d.expectedType);
    }
    deferred_.clear();
  }

  // The whole-component checks, once every reference of the file is set.
  void runLoadedChecks() {
    for (const Checked& k : checked_) {
      const TypeInfo* info = registry().typeOf(*k.component);
      if (!info || !info->loadedCheck) continue;
      std::string at;
      // The check gets the file's roots as well, so it can look beyond its own object.
      if (std::string fault = info->loadedCheck(k.component, roots_, &at); !fault.empty())
        error(k.pointer + at, fault);
    }
    checked_.clear();
  }

  bool fail(const std::string& ptr, const std::string& msg) {
    error(ptr, msg);
    return false;
  }

  // Filled by the callers of buildObject, not by buildObject itself, which also builds children.
  std::vector<GameObject*> roots_;

 private:
  struct Checked {
    Component* component;
    std::string pointer;
  };
  std::vector<Checked> checked_;
  struct Deferred {
    std::string pointer, path;
    std::function<bool(Object*)> assign;
    std::string expectedType;
    GameObject* holder;
  };
  Shared& shared_;
  std::string file_;
  std::vector<Deferred> deferred_;
  GameObject* current_ = nullptr;
};

// The scene file's top level and its roots; faults go to `errs`.
void buildScene(const json& j, FileLoader& loader, std::vector<LoadError>& errs, size_t before) {
  if (!j.is_object()) {
    loader.error("", "a scene file is an object with \"objects\", found " + describe(j));
    return;
  }
  // This loop does not stop at the first unknown key, so all of them are reported. The size test
  // further down then ends the load before any object is built.
  for (auto& [k, v] : j.items())
    if (k != "name" && k != "objects") loader.error(ptrAdd("", k), "unknown key '" + k + "' in a scene file");
  if (!j.contains("objects") || !j["objects"].is_array()) {
    loader.error("/objects", "a scene file needs an \"objects\" array");
    return;
  }
  if (errs.size() != before) return;
  const json& objs = j["objects"];
  for (size_t i = 0; i < objs.size(); ++i) {
    GameObject* go = loader.buildObject(objs[i], nullptr, ptrAdd("/objects", i));
    // A null root has already recorded its fault, so the two size tests below skip resolving and
    // checking.
    if (!go) break;
    loader.roots_.push_back(go);
  }
  if (errs.size() == before) loader.resolve();
  if (errs.size() == before) loader.runLoadedChecks();
}

// A read that still throws (a typed read a check missed, memory) refuses the
// file instead of ending the game.
void readFault(std::vector<LoadError>& errs, const std::string& file, const std::exception& e) {
  // The pointer is left empty because the exception does not tell where in the file the read was.
  errs.push_back(LoadError{file, "", "cannot be read: " + jsonExceptionText(e)});
}

// Once the scene's objects are live (the shown ones awake), the types that
// ask for it prepare every component, shown or not: a hidden model built now
// costs nothing when it is first shown in play. Components a preparation
// adds are not visited again.
void prepareAfterSceneLoad(const std::vector<GameObject*>& roots) {
  std::vector<Transform*> pending;
  for (GameObject* r : roots)
    if (r) pending.push_back(r->transform());
  while (!pending.empty()) {
    Transform* t = pending.back();
    pending.pop_back();
    GameObject* go = t->gameObject();
    // Counted first and fetched by index, because a preparation may add components and so move the
    // list.
    const size_t n = go->components().size();
    for (size_t i = 0; i < n; ++i) {
      Component* c = go->components()[i].get();
      if (const TypeInfo* info = registry().typeOf(*c); info && info->afterSceneLoad) info->afterSceneLoad(c);
    }
    // Read after the object's own preparations, so a child that they add is visited too. The copy
    // keeps the walk apart from later changes to the child list.
    const std::vector<Transform*> children = t->children();
    pending.insert(pending.end(), children.begin(), children.end());
  }
}

// Returns an empty Prepared on a fault, after destroying the bundle. The errors pointer may be
// null: faults then go to a local list, because the stages still need its length to tell success
// from failure.
SceneManager::Prepared prepareJson(const json& j, const std::string& file, std::vector<LoadError>* errors) {
  std::vector<LoadError> local;
  std::vector<LoadError>& errs = errors ? *errors : local;
  size_t before = errs.size();
  Shared shared;
  shared.bundle = World::get().newBundle();
  shared.errors = &errs;
  // The scene's own name goes on the stack, so a prefab path equal to it is refused as a cycle.
  shared.stack.push_back(file);
  FileLoader loader(shared, file);
  try {
    buildScene(j, loader, errs, before);
  } catch (const std::exception& e) {
    readFault(errs, file, e);
  }
  uint64_t bundle = shared.bundle;
  if (errs.size() != before) {
    World::get().destroyBundle(bundle);
    return {};
  }
  // The build step can run well after this returns, so it holds Refs, tests each one again and
  // leaves out those that have become null.
  std::vector<Ref<GameObject>> roots(loader.roots_.begin(), loader.roots_.end());
  SceneManager::Prepared p;
  p.bundle = bundle;
  p.build = [roots] {
    std::vector<GameObject*> list;
    for (auto& r : roots)
      if (r) list.push_back(r.get());
    prepareAfterSceneLoad(World::get().instantiateAll(list));
    // The root templates go only after the live copies have been made from them. Prefab templates
    // are not in this list and stay in the bundle, where "prefab:" references still point to them.
    for (GameObject* r : list) World::get().destroy(r);
  };
  return p;
}
}  // namespace

void setAssetRoot(std::string root) { rootStore() = std::move(root); }

const std::string& assetRoot() {
  // Worked out on first use and then kept, so a later change of the environment variable has no
  // effect. Setting an empty root makes the next call work it out again.
  if (rootStore().empty()) {
    if (const char* src = std::getenv("NH_SOURCE_DIR"); src && fs::exists(fs::path(src) / "assets"))
      rootStore() = (fs::path(src) / "assets").string();
    else
      rootStore() = "assets";
  }
  return rootStore();
}

SceneManager::Prepared prepareGeneratedSceneText(const std::string& text, const std::string& file,
                                                 const JsonLimits& limits, std::vector<LoadError>* errors) {
  json j;
  JsonFault fault;
  if (!parseJson(text, &j, &fault, limits)) {
    if (errors) errors->push_back(LoadError{file, fault.pointer, fault.message});
    return {};
  }
  return prepareJson(j, file, errors);
}

SceneManager::Prepared prepareGeneratedSceneFile(const std::string& path, const JsonLimits& limits,
                                                 std::vector<LoadError>* errors) {
  std::string text, why;
  std::error_code ec;
  // A path that is absolute or exists from the working directory is used as it is; otherwise it is
  // taken from the asset root, so "scenes/a.json" becomes "assets/scenes/a.json" with the root
  // "assets". Messages keep the path as it was given.
  fs::path full =
      fs::path(path).is_absolute() || fs::exists(path, ec) ? fs::path(path) : fs::path(assetRoot()) / path;
  if (!readTextFile(full, &text, &why, limits.maxBytes)) {
    if (errors) errors->push_back(LoadError{path, "", "cannot read the scene file (" + why + ")"});
    return {};
  }
  return prepareGeneratedSceneText(text, path, limits, errors);
}

SceneManager::Prepared prepareSceneText(const std::string& text, const std::string& file,
                                        std::vector<LoadError>* errors) {
  return prepareGeneratedSceneText(text, file, JsonLimits{}, errors);
}

SceneManager::Prepared prepareSceneFile(const std::string& path, std::vector<LoadError>* errors) {
  return prepareGeneratedSceneFile(path, JsonLimits{}, errors);
}

GameObject* loadPrefab(const std::string& path, std::vector<LoadError>* errors) {
  std::vector<LoadError> local;
  Shared shared;
  shared.bundle = World::get().newBundle();
  shared.errors = errors ? errors : &local;
  FileLoader loader(shared, path);
  try {
    // The stack starts empty here, as loadTemplate pushes the path itself. Pushing it beforehand
    // would make the prefab seem to include itself.
    return loader.loadTemplate("", path);
  } catch (const std::exception& e) {
    readFault(*shared.errors, path, e);
    World::get().destroyBundle(shared.bundle);
    return nullptr;
  }
}

void installSceneLoader() {
  // Comes first because reading a transform needs the codecs registered here.
  registerCoreCodecs();
  SceneManager::setPreparer([](const BuildEntry& e, std::string* error) {
    std::vector<LoadError> errs;
    auto p = prepareSceneFile(e.path, &errs);
    if (!p && error) {
      std::string all;
      // The caller has room for one string, so the faults are joined one per line. On success the
      // string is left untouched.
      for (auto& le : errs) all += (all.empty() ? "" : "\n") + le.text();
      *error = all;
    }
    return p;
  });
}

std::vector<LoadError> validateAssets() {
  std::vector<LoadError> errs;
  fs::path root = assetRoot();
  std::error_code ec;
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
  // Directory order is not fixed, so sorting makes the faults come out in the same order on each
  // run.
  std::sort(files.begin(), files.end());
  for (auto& f : files) {
    std::string rel = fs::relative(f, root).string();
    std::string top = rel.substr(0, rel.find('/'));
    if (top == "scenes") {
      auto p = prepareSceneFile(f.string(), &errs);
      // Only the faults are wanted, so the templates are thrown away without being built.
      if (p) World::get().destroyBundle(p.bundle);
    } else if (top == "prefabs") {
      // Each prefab gets a fresh Shared and bundle, so one that a scene has already loaded is
      // still read and checked by itself.
      Shared shared;
      shared.bundle = World::get().newBundle();
      shared.errors = &errs;
      FileLoader loader(shared, rel);
      try {
        // Given relative to the root, because loadTemplate adds the root itself and its cycle test
        // compares this text with the paths written in prefab files.
        loader.loadTemplate("", rel);
      } catch (const std::exception& e) {
        readFault(errs, rel, e);
      }
      World::get().destroyBundle(shared.bundle);
    }
  }
  return errs;
}

}  // namespace engine::data
