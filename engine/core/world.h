#pragma once
// The World owns every live object and runs the frame:
//  1. input is sampled (systems' beginFrame); pending Starts run;
//  2. fixed steps while the accumulator holds one: FixedUpdate, then the
//     systems' fixedStep (physics: push, step, particles, write back), then
//     their deliverContacts (collision, trigger and particle callbacks);
//  3. Update;
//  4. routines resume, due delayed calls run;
//  5. systems' advance (navigation agents, then animation);
//  6. LateUpdate;
//  7. systems' render (skipped headless);
//  8. objects destroyed during the frame are removed; a requested scene
//     change is applied; systems' endFrame.
// Objects created during a pass join the behaviour list after it; nothing is
// removed from a list while it is walked.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"
#include "engine/core/static_geometry.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {

// Engine modules hook into the frame through a System. Lower order runs first.
class System {
 public:
  virtual ~System() = default;
  virtual int order() const { return 0; }
  virtual void beginFrame() {}
  virtual void fixedStep(float /*dt*/) {}
  virtual void deliverContacts() {}
  virtual void advance(float /*dt*/) {}
  virtual void render(float /*interpolation 0..1*/) {}
  // Where drawing should place `t` this frame, when this system moves it
  // between fixed steps (physics: dynamic bodies, `alpha` 0..1 of the way
  // from the pose before the last step to the one after it). False: not
  // this system's to say.
  virtual bool drawPose(const Transform* /*t*/, float /*alpha*/, Vec3* /*position*/,
                        Quat* /*rotation*/) const {
    return false;
  }
  // Appends the static collision geometry this system owns, in world space
  // (physics: its static, solid, enabled colliders), in the same order for
  // the same scene. Nothing: it owns none.
  virtual void staticGeometry(StaticGeometry* /*out*/) const {}
  virtual void endFrame() {}
  virtual void sceneUnloaded() {}
  virtual void sceneLoaded() {}
};

class World {
 public:
  static World& get();

  // One frame of `realDt` seconds (scaled by Time::timeScale).
  void tick(float realDt);

  GameObject* createObject(std::string name, Transform* parent = nullptr);
  // Prefab storage: an inactive, never-called-back object tree.
  // `bundle` groups the templates of one scene load: unloadScene keeps the
  // bundle of the scene coming in.
  GameObject* createTemplate(std::string name, uint64_t bundle = 0);
  uint64_t newBundle() { return ++lastBundle_; }

  // End of this frame, or after `delay` seconds of scaled time.
  void destroy(Object* target, float delaySeconds = 0);
  // Copies a template or live object with its children and components; references
  // that point inside the copied tree are re-pointed to the copy.
  GameObject* instantiate(const GameObject* original, std::optional<Vec3> position = {},
                          std::optional<Quat> rotation = {}, Transform* parent = nullptr);
  // Copies several trees at once: references between them are re-pointed too.
  // The copies keep their names (scene loading uses this).
  std::vector<GameObject*> instantiateAll(const std::vector<GameObject*>& roots);
  // Copies a tree as templates of `bundle` (prefab instances inside prefabs and scenes).
  GameObject* copyAsTemplate(const GameObject* original, Transform* parent, uint64_t bundle);
  // Destroys, at once and without callbacks, every template of a bundle.
  void destroyBundle(uint64_t bundle);

  // Scene building: inside a batch, Awake/OnEnable wait until endBatch, which
  // calls Awake on every active object in creation order, then OnEnable.
  void beginBatch();
  void endBatch();
  bool inBatch() const { return batchDepth_ > 0; }

  // Destroys every object that does not survive scene changes (at once:
  // OnDisable then OnDestroy), and the scene's templates.
  void unloadScene(uint64_t keepBundle = 0);
  // Destroys everything, resets time, routines and delayed calls (tests).
  void reset();

  void notifySceneLoaded();
  void addSystem(System* system);
  void removeSystem(System* system);
  // The pose the first system that answers gives `t` for drawing (see
  // System::drawPose); false when none does: draw the transform as it is.
  // This is how the renderer interpolates bodies without knowing physics.
  bool drawPose(const Transform* t, float alpha, Vec3* position, Quat* rotation) const;
  // The scene's static collision geometry as it stands now: what every
  // system publishes (System::staticGeometry), in system order. This is how
  // the navigation builds its mesh without knowing physics.
  StaticGeometry staticGeometry() const;

  // Every live object in creation order (the slots a destroy left empty are
  // closed up first, so a walk sees no gaps).
  const std::vector<std::unique_ptr<GameObject>>& objects() const;
  size_t liveObjectCount() const;
  // Applies queued destroys now (tests and the end of each frame).
  void flushDestroyed();

  void markDontDestroyOnLoad(GameObject* go);

  // Called by GameObject/Component.
  void componentAdded(Component* c);
  void activationChanged(GameObject* go, bool nowActive);
  void enabledChanged(Component* c);
  void invoke(uint64_t owner, MethodKey key, std::function<void()> fn, float delay, float repeat);
  void cancelInvokes(uint64_t owner, const MethodKey* key);
  bool isInvoking(uint64_t owner, const MethodKey& key) const;

  // Frame hooks for the app (console, trace, screenshots): after LateUpdate, before render.
  std::function<void()> onLateFrame;

 private:
  World() = default;
  void runPendingStarts();
  void fixedStep();
  void runInvokes();
  void enableComponent(Component* c);
  void disableComponent(Component* c);
  void wake(GameObject* go);
  void destroyNow(GameObject* go);
  void destroyComponentNow(Component* c);
  void collectTree(GameObject* go, std::vector<GameObject*>& out);
  // Destroying is linear in what is destroyed: each object and behaviour
  // knows its slot, a destroy empties the slot, and the lists are closed up
  // once per flush (order is kept: it is the order of every callback pass).
  void dropBehaviour(Component* c);
  void compactObjects() const;
  void compactLists();

  // Calls `f` on every live, started behaviour of one pass, in the order
  // they were added.
  template <class F>
  void eachBehaviour(int pass, F&& f);

  mutable std::vector<std::unique_ptr<GameObject>> objects_;
  mutable std::vector<std::unique_ptr<GameObject>> templates_;
  mutable size_t objectHoles_ = 0, templateHoles_ = 0;  // empty slots of destroyed objects
  // Per pass (FixedUpdate, Update, LateUpdate), the behaviours it calls, in
  // the order they were added; a class that does not override the callback
  // leaves the list after its first call, so a scene of plain props costs
  // the passes nothing. Null: destroyed or left since the last close-up.
  std::vector<Behaviour*> passes_[Behaviour::kPassCount];
  size_t passHoles_[Behaviour::kPassCount] = {};
  size_t behaviourHoles_ = 0;  // destroyed since the last close-up, in any list
  // With the id: a behaviour destroyed before its Start is skipped, not looked for.
  std::vector<std::pair<Behaviour*, uint64_t>> pendingStarts_;
  std::vector<uint64_t> pendingDestroy_;
  struct TimedDestroy {
    uint64_t id;
    double due;
  };
  std::vector<TimedDestroy> timedDestroy_;
  struct Invocation {
    uint64_t owner;
    MethodKey key;
    std::function<void()> fn;
    double due;
    double repeat;
    uint64_t seq;
    bool cancelled;
  };
  std::vector<Invocation> invocations_;
  uint64_t invokeSeq_ = 0;
  std::vector<System*> systems_;
  std::vector<GameObject*> batchObjects_;
  int batchDepth_ = 0;
  uint64_t lastBundle_ = 0;
  std::vector<GameObject*> copyTrees(const std::vector<GameObject*>& roots, bool cloneNames,
                                     Transform* parent, std::optional<Vec3> position,
                                     std::optional<Quat> rotation,
                                     std::optional<uint64_t> templateBundle = std::nullopt);
  double accumulator_ = 0;
  double timeD_ = 0, unscaledD_ = 0, fixedTimeD_ = 0;
  bool walking_ = false;
};

// Mainstream-style free functions.
inline GameObject* Instantiate(const GameObject* original, Vec3 position, Quat rotation,
                               Transform* parent = nullptr) {
  return World::get().instantiate(original, position, rotation, parent);
}
inline GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr) {
  return World::get().instantiate(original, std::nullopt, std::nullopt, parent);
}
inline void Destroy(Object* target, float delaySeconds = 0) { World::get().destroy(target, delaySeconds); }
inline void DontDestroyOnLoad(GameObject* go) { World::get().markDontDestroyOnLoad(go); }

}  // namespace engine
