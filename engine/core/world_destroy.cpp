// Destruction: queued destroys, the end-of-frame flush, scene unloads and
// the lists' slots (see World in world.h).

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

// ---- destruction ----------------------------------------------------------

void World::destroy(Object* target, float delay) {
  // A null target is ignored, so callers need not check first.
  if (!target) return;
  if (delay > 0) {
    // The id is kept rather than the pointer, because the target may be destroyed some other way
    // before the delay ends. The due time is on the World's own clock: at timeD_ 10 with a delay
    // of 2.5 it is 12.5.
    timedDestroy_.push_back({target->instanceId(), timeD_ + delay});
    return;
  }
  if (auto* go = dynamic_cast<GameObject*>(target)) {
    // The flag is raised when destruction starts, not when it is queued. Two calls in one frame
    // therefore queue the id twice, and flushDestroyed skips the second when the id no longer
    // resolves.
    if (go->destroyQueued_) return;
  } else if (auto* c = dynamic_cast<Component*>(target)) {
    if (c->destroyQueued_) return;
    if (dynamic_cast<Transform*>(c)) {
      Log::error("Destroy on a Transform is refused: destroy its GameObject instead.");
      return;
    }
  }
  pendingDestroy_.push_back(target->instanceId());
}

void World::collectTree(GameObject* go, std::vector<GameObject*>& out) {
  // Parents come before their children: A holding B and C gives A, B, C. destroyNow relies on this
  // when it walks the list backwards to free children first.
  out.push_back(go);
  for (Transform* c : go->transform_->children()) collectTree(c->gameObject(), out);
}

void World::destroyComponentNow(Component* c) {
  if (c->destroyQueued_) return;
  // Raised before the callbacks, so a destroy of the same component from its own OnDisable or
  // OnDestroy returns early.
  c->destroyQueued_ = true;
  if (c->live_) disableComponent(c);
  // A component that was never woken gets no OnDestroy.
  if (c->awoken_) c->OnDestroy();
  routineScheduler().stopAll(c->instanceId());
  // Its delayed calls are dropped when they come due: runInvokes skips an owner that is gone.
  dropBehaviour(c);
  GameObject* go = c->gameObject();
  auto& list = go->components_;
  // This frees c, since the list owns it. The callbacks, the routines and the raw pointers in the
  // pass lists have to be dealt with before this point.
  list.erase(std::remove_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; }), list.end());
}

void World::destroyNow(GameObject* root) {
  std::vector<GameObject*> tree;
  collectTree(root, tree);
  for (GameObject* g : tree) {
    if (g->destroyQueued_) continue;
    g->destroyQueued_ = true;
  }
  // OnDisable for the whole tree first, then OnDestroy.
  for (GameObject* g : tree) {
    for (auto& c : g->components_) {
      // With the flag set before OnDisable, a Destroy of this component from that callback is
      // ignored instead of queued.
      c->destroyQueued_ = true;
      if (c->live_) disableComponent(c.get());
    }
    g->activeInHierarchy_ = false;
  }
  for (GameObject* g : tree)
    for (auto& c : g->components_) {
      if (c->awoken_) c->OnDestroy();
      routineScheduler().stopAll(c->instanceId());
      dropBehaviour(c.get());
    }
  // The parent outlives this tree, so the root is unlinked before it is freed; otherwise the
  // parent would keep a dead child.
  if (root->transform_->parent_) root->transform_->linkParent(nullptr);
  // Children first (the tree is parents first) so each transform detaches from a live parent.
  std::vector<std::unique_ptr<GameObject>> doomed;
  for (auto g = tree.rbegin(); g != tree.rend(); ++g) {
    auto& list = (*g)->template_ ? templates_ : objects_;
    const size_t slot = (*g)->slot_;
    if (slot >= list.size() || list[slot].get() != *g) continue;  // OnDestroy destroyed it already
    // Moving the pointer out leaves a null in the slot, so other objects keep their slot numbers
    // until compactObjects runs.
    doomed.push_back(std::move(list[slot]));
    ++((*g)->template_ ? templateHoles_ : objectHoles_);
  }
  doomed.clear();
}

void World::dropBehaviour(Component* c) {
  auto* b = dynamic_cast<Behaviour*>(c);
  if (!b) return;
  for (int pass = 0; pass < Behaviour::kPassCount; ++pass) {
    std::vector<Behaviour*>& list = passes_[pass];
    const size_t slot = b->passSlot_[pass];
    // A behaviour may have left this pass already, so its remembered slot counts only if the list
    // still holds it there.
    if (slot >= list.size() || list[slot] != b) continue;
    list[slot] = nullptr;
    // Counts slots, not behaviours: one found in three pass lists adds three. compactLists only
    // tests whether the count is above zero.
    ++behaviourHoles_;
  }
}

namespace {
// Closes up the empty slots in order; `moved` learns each survivor's new slot.
template <class P, class F>
void closeUp(std::vector<P>& list, F&& moved) {
  size_t out = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    if (!list[i]) continue;
    // For [A, null, B, null, C], B moves from 2 to 1 and C from 4 to 2, and the resize below cuts
    // the list to three.
    if (out != i) list[out] = std::move(list[i]);
    moved(list[out], out);
    ++out;
  }
  list.resize(out);
}
}  // namespace

void World::compactObjects() const {
  auto setSlot = [](const std::unique_ptr<GameObject>& g, size_t slot) { g->slot_ = slot; };
  if (objectHoles_) closeUp(objects_, setSlot);
  if (templateHoles_) closeUp(templates_, setSlot);
  objectHoles_ = templateHoles_ = 0;
}

void World::compactLists() {
  compactObjects();
  // Not while a pass walks the list by index: the next pass closes it up.
  if (walking_) return;
  // dropBehaviour counts in behaviourHoles_, not in passHoles_, so both have to be tested.
  bool holes = behaviourHoles_ > 0;
  for (size_t h : passHoles_) holes = holes || h > 0;
  if (!holes) return;
  for (int pass = 0; pass < Behaviour::kPassCount; ++pass)
    closeUp(passes_[pass], [pass](Behaviour* b, size_t slot) { b->passSlot_[pass] = slot; });
  behaviourHoles_ = 0;
  for (size_t& h : passHoles_) h = 0;
}

const std::vector<std::unique_ptr<GameObject>>& World::objects() const {
  // Closing up shifts objects to lower slots, so an index or iterator taken before this call may
  // no longer fit.
  compactObjects();
  return objects_;
}

void World::flushDestroyed() {
  while (!pendingDestroy_.empty()) {
    std::vector<uint64_t> ids;
    // Swapping the queue out lets callbacks queue more destroys without disturbing this walk. If
    // A's OnDestroy destroys B, B goes in the next round of the same flush.
    ids.swap(pendingDestroy_);
    for (uint64_t id : ids) {
      // Nothing is found for an id queued twice, or for a child that already went with its parent.
      Object* o = Object::find(id);
      if (!o) continue;
      if (auto* go = dynamic_cast<GameObject*>(o)) {
        if (!go->destroyQueued_) destroyNow(go);
      } else if (auto* c = dynamic_cast<Component*>(o)) {
        destroyComponentNow(c);
      }
    }
  }
  compactLists();
  routineScheduler().sweep();
}

void World::markDontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  Transform* root = go->transform()->root();
  if (root != go->transform()) {
    Log::warning("DontDestroyOnLoad works on root objects only; '" + go->name + "' has a parent.");
    return;
  }
  std::vector<GameObject*> tree;
  collectTree(go, tree);
  // unloadScene reads the flag on roots only, but marking the children means one that is detached
  // later survives too. Children added after this call are not marked.
  for (GameObject* g : tree) g->dontDestroyOnLoad_ = true;
}

void World::unloadScene(uint64_t keepBundle) {
  // The walks below dereference each entry, so empty slots have to be closed up first.
  compactLists();
  std::vector<GameObject*> roots;
  for (auto& p : objects_)
    if (!p->transform_->parent_ && !p->dontDestroyOnLoad_ && !p->destroyQueued_) roots.push_back(p.get());
  for (auto& p : templates_)
    if (!p->transform_->parent_ && !p->dontDestroyOnLoad_ && (keepBundle == 0 || p->bundle_ != keepBundle))
      roots.push_back(p.get());
  for (GameObject* g : roots)
    if (Object::isAlive(g->instanceId()) && !g->destroyQueued_) destroyNow(g);
  compactLists();
  pendingDestroy_.clear();
  // Delayed destroys of objects that survive the unload stay scheduled.
  timedDestroy_.erase(std::remove_if(timedDestroy_.begin(), timedDestroy_.end(),
                                     [](const TimedDestroy& t) { return !Object::isAlive(t.id); }),
                      timedDestroy_.end());
  routineScheduler().sweep();
  for (System* s : systems_) s->sceneUnloaded();
}

void World::reset() {
  // Without the mark, unloadScene takes these objects as well.
  for (auto& p : objects_) p->dontDestroyOnLoad_ = false;
  unloadScene();
  // Frees what the unload left behind, such as objects created by an OnDestroy.
  objects_.clear();
  templates_.clear();
  for (auto& list : passes_) list.clear();
  for (size_t& h : passHoles_) h = 0;
  objectHoles_ = templateHoles_ = behaviourHoles_ = 0;
  pendingStarts_.clear();
  pendingDestroy_.clear();
  timedDestroy_.clear();
  invocations_.clear();
  batchObjects_.clear();
  batchDepth_ = 0;
  routineScheduler().clear();
  accumulator_ = timeD_ = unscaledD_ = fixedTimeD_ = 0;
  Time::deltaTime = Time::unscaledDeltaTime = Time::time = Time::unscaledTime = Time::fixedTime = 0;
  Time::timeScale = 1;
  Time::frameCount = 0;
  Time::preciseTime = Time::preciseUnscaledTime = 0;
  Time::inFixedStep = false;
  // systems_ and lastBundle_ are left alone, so registered systems stay and bundle numbers keep
  // rising.
  onLateFrame = nullptr;
}

size_t World::liveObjectCount() const {
  size_t n = 0;
  for (auto& p : objects())
    if (!p->destroyQueued_) ++n;
  return n;
}

void World::destroyBundle(uint64_t bundle) {
  compactLists();
  std::vector<GameObject*> roots;
  // Only roots are gathered, since destroyNow takes their children along.
  for (auto& p : templates_)
    if (p->bundle_ == bundle && !p->transform_->parent_) roots.push_back(p.get());
  for (GameObject* g : roots) destroyNow(g);
  compactLists();
}

}  // namespace engine
