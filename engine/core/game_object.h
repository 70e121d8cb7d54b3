#pragma once
// A GameObject: name, tag, layer, active flag, a Transform and components.
// Objects are owned by the World; code holds them through raw pointers for
// the length of a callback and through Ref<GameObject> across frames.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/setting.h"

namespace engine {

class Component;
class Transform;

class GameObject : public Object {
 public:
  // Creates an object in the current scene (active, at the origin).
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);

  std::string name;
  std::string tag = "Untagged";
  Setting<int> layer = 0;  // 0..31; 2 is "Ignore Raycast"

  Transform* transform() const { return transform_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  bool CompareTag(std::string_view t) const { return tag == t; }

  // "Root/Child/Leaf": how the trace, the console and scene files name it.
  std::string path() const;

  template <class T>
  T* AddComponent();
  Component* addComponent(std::unique_ptr<Component> component);

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Sends a named handler call to every component of this object that
  // registered one (clip events use this). Returns true if any took it.
  bool SendMessage(std::string_view handler) const;
  bool SendMessage(std::string_view handler, int arg) const;
  bool SendMessage(std::string_view handler, float arg) const;
  bool SendMessage(std::string_view handler, const std::string& arg) const;

  // Prefabs held as data: never active, never called back.
  bool isTemplate() const { return template_; }
  bool dontDestroyOnLoad() const { return dontDestroyOnLoad_; }
  bool destroyQueued() const { return destroyQueued_; }

  static GameObject* Find(std::string_view name);  // active objects only; "A/B" walks the hierarchy
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

  ~GameObject() override;

 private:
  friend class World;
  friend class Transform;
  GameObject();
  void refreshActive(bool notify);

  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool template_ = false;
  bool dontDestroyOnLoad_ = false;
  bool destroyQueued_ = false;
  uint64_t bundle_ = 0;
  size_t slot_ = 0;       // index in the World's object or template list
  bool batched_ = false;  // listed for the current batch's callbacks
};

}  // namespace engine

#include "engine/core/transform.h"
