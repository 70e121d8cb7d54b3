/*
 * Owns the scene's objects and runs them through time. Objects are held in two lists, live ones
 * and templates, and templates are data that get no callbacks. Creating, showing or enabling
 * something leads to Awake, then OnEnable, then a queued Start; inside a batch these wait until
 * the outermost endBatch. tick() is the frame: it moves the clocks, runs the fixed steps that fit,
 * then walks the per-pass behaviour lists, routines, delayed calls and systems, and destroys last.
 * Callbacks may create, hide or destroy objects at nearly any point, so loops go by index or by id
 * and check state again after a call.
 */
#include "engine/core/world.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"

namespace engine {

namespace {
// Delays arrive as float seconds while the clock sums float frame times in a
// double: 0.3f is a little more than three 0.1f frames. Without this slack a
// delayed call or timed destroy would land one frame late (routine waits use
// the same slack).
constexpr double kDueSlack = 1e-6;
}  // namespace

World& World::get() {
  static World w;
  return w;
}

// ---- creation -------------------------------------------------------------

GameObject* World::createObject(std::string name, Transform* parent) {
  // An object made under a template is a template too and takes over its bundle, so a template
  // tree does not mix with live objects.
  bool templ = parent && parent->gameObject() && parent->gameObject()->isTemplate();
  auto go = std::unique_ptr<GameObject>(new GameObject());
  GameObject* g = go.get();
  g->name = std::move(name);
  g->template_ = templ;
  if (templ) g->bundle_ = parent->gameObject()->bundle_;
  auto& list = templ ? templates_ : objects_;
  // The slot is the object's index in the list that owns it, so it is read before the push.
  g->slot_ = list.size();
  list.push_back(std::move(go));
  auto t = std::make_unique<Transform>();
  g->transform_ = t.get();
  t->gameObject_ = g;
  // The transform goes in by hand as component 0; copyTrees counts on that when it starts copying
  // at index 1.
  g->components_.push_back(std::move(t));
  // linkParent leaves the local values alone, so the new object sits at its parent's origin
  // instead of keeping a world place.
  if (parent) g->transform_->linkParent(parent);
  g->refreshActive(false);
  if (inBatch()) {
    // The flag keeps an object from being listed twice in one batch.
    g->batched_ = true;
    batchObjects_.push_back(g);
  } else if (g->activeInHierarchy()) {
    activationChanged(g, true);
  }
  return g;
}

// Takes no parent and neither joins the batch nor wakes anything; copyTrees links the parent
// afterwards.
GameObject* World::createTemplate(std::string name, uint64_t bundle) {
  auto go = std::unique_ptr<GameObject>(new GameObject());
  GameObject* g = go.get();
  g->name = std::move(name);
  g->template_ = true;
  g->bundle_ = bundle;
  g->slot_ = templates_.size();
  templates_.push_back(std::move(go));
  auto t = std::make_unique<Transform>();
  g->transform_ = t.get();
  t->gameObject_ = g;
  g->components_.push_back(std::move(t));
  return g;
}

void World::componentAdded(Component* c) {
  GameObject* go = c->gameObject();
  if (go->isTemplate()) return;  // templates are data: no callbacks, not in the behaviour list
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    for (int pass = 0; pass < Behaviour::kPassCount; ++pass) {
      if (b->notOverridden_ & (1u << pass)) continue;  // a copy already known to have none
      // Remembers the index in each pass list, so the behaviour's entry can be found without a
      // search.
      b->passSlot_[pass] = passes_[pass].size();
      passes_[pass].push_back(b);
    }
  }
  if (inBatch()) {
    // An object made before the batch gets its new component's callbacks at endBatch too.
    if (!go->batched_) {
      go->batched_ = true;
      batchObjects_.push_back(go);
    }
    return;
  }
  if (!go->activeInHierarchy()) return;
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
  }
  // Awake may have hidden the object, disabled this component or queued its destruction, so
  // everything is checked again before OnEnable.
  if (c->enabled_ && !c->live_ && go->activeInHierarchy() && !c->destroyQueued_) enableComponent(c);
}

// ---- activation -----------------------------------------------------------

void World::wake(GameObject* go) {
  // By index, because Awake may add components and so move the vector's storage. awoken_ is set
  // before the call, so a nested wake does not run the same Awake twice.
  for (size_t i = 0; i < go->components_.size(); ++i) {
    Component* c = go->components_[i].get();
    if (!c->awoken_ && !c->destroyQueued_) {
      c->awoken_ = true;
      c->Awake();
      if (!go->activeInHierarchy()) return;  // Awake hid its own object
    }
  }
}

// live_ is set before OnEnable, so a nested activation sees the component as already on. Start is
// queued, not called: runPendingStarts runs it later, once in the behaviour's life. The id goes
// along because the pointer may be dead by then.
void World::enableComponent(Component* c) {
  c->live_ = true;
  c->OnEnable();
  if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->started_ && !b->startQueued_) {
    b->startQueued_ = true;
    pendingStarts_.emplace_back(b, b->instanceId());
  }
}

void World::disableComponent(Component* c) {
  c->live_ = false;
  c->OnDisable();
}

void World::activationChanged(GameObject* go, bool nowActive) {
  if (inBatch()) {
    if (!go->batched_) {
      go->batched_ = true;
      batchObjects_.push_back(go);
    }
    return;
  }
  // Showing wakes the components first and enables them in a second walk, so an OnEnable finds its
  // siblings awake. The walk stops if a callback hides the object again.
  if (nowActive) {
    wake(go);
    for (size_t i = 0; i < go->components_.size() && go->activeInHierarchy(); ++i) {
      Component* c = go->components_[i].get();
      if (c->enabled_ && !c->live_ && !c->destroyQueued_) enableComponent(c);
    }
  } else {
    for (size_t i = 0; i < go->components_.size(); ++i) {
      Component* c = go->components_[i].get();
      if (c->live_) disableComponent(c);
      // Hiding an object ends its behaviours' routines and delayed calls, even for behaviours that
      // were disabled. Disabling just the component (enabledChanged) leaves both running.
      if (dynamic_cast<Behaviour*>(c)) {
        routineScheduler().stopAll(c->instanceId());
        cancelInvokes(c->instanceId(), nullptr);
      }
    }
  }
}

void World::enabledChanged(Component* c) {
  GameObject* go = c->gameObject();
  if (!go || inBatch() || !go->activeInHierarchy() || c->destroyQueued_) return;
  if (c->enabled_ && !c->live_) {
    // Reached when, say, an earlier component's Awake enables a later one that has not been woken
    // yet; wake() then skips it.
    if (!c->awoken_) {
      c->awoken_ = true;
      c->Awake();
    }
    enableComponent(c);
  } else if (!c->enabled_ && c->live_) {
    disableComponent(c);
  }
}

void World::beginBatch() { ++batchDepth_; }

// Batches nest, and the outermost end does the work: clear the flags, wake, then bring live_ in
// line with what is wanted. Waking in a walk of its own lets an OnEnable find the batch's other
// active objects awake.
void World::endBatch() {
  if (batchDepth_ == 0) return;
  if (--batchDepth_ > 0) return;
  std::vector<GameObject*> batch;
  // Swapped out first, so a callback that opens a new batch fills a fresh list.
  batch.swap(batchObjects_);
  std::vector<uint64_t> ids;
  // Held by id from here on, since a callback may destroy objects later in the list.
  for (GameObject* g : batch) ids.push_back(g->instanceId());
  auto alive = [](uint64_t id) { return static_cast<GameObject*>(Object::find(id)); };
  for (uint64_t id : ids)
    if (GameObject* g = alive(id)) g->batched_ = false;
  for (uint64_t id : ids)
    if (GameObject* g = alive(id); g && g->activeInHierarchy()) wake(g);
  for (uint64_t id : ids) {
    GameObject* g = alive(id);
    if (!g) continue;
    for (size_t i = 0; i < g->components_.size(); ++i) {
      Component* c = g->components_[i].get();
      // Compares the final state with live_, so an object shown and hidden again within one batch
      // gets neither OnEnable nor OnDisable.
      bool want = g->activeInHierarchy() && c->enabled_ && !c->destroyQueued_;
      if (want && !c->live_) {
        if (!c->awoken_) {
          c->awoken_ = true;
          c->Awake();
        }
        enableComponent(c);
      } else if (!want && c->live_) {
        disableComponent(c);
      }
    }
  }
}

// ---- frame ----------------------------------------------------------------

void World::addSystem(System* s) {
  if (std::find(systems_.begin(), systems_.end(), s) != systems_.end()) return;
  systems_.push_back(s);
  // Stable, so systems of equal order() keep the order they were added in.
  std::stable_sort(systems_.begin(), systems_.end(),
                   [](System* a, System* b) { return a->order() < b->order(); });
}

void World::notifySceneLoaded() {
  for (System* s : systems_) s->sceneLoaded();
}

void World::removeSystem(System* s) {
  systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end());
}

// The first system with a pose for this transform wins, in order(); false means none had one and
// the outputs are not to be used.
bool World::drawPose(const Transform* t, float alpha, Vec3* position, Quat* rotation) const {
  for (const System* s : systems_)
    if (s->drawPose(t, alpha, position, rotation)) return true;
  return false;
}

StaticGeometry World::staticGeometry() const {
  StaticGeometry out;
  for (const System* s : systems_) s->staticGeometry(&out);
  return out;
}

template <class F>
void World::eachBehaviour(int pass, F&& f) {
  // Compaction moves entries and would upset a walk in progress, so it happens before one starts.
  if (!walking_ && (behaviourHoles_ || passHoles_[pass])) compactLists();
  walking_ = true;
  std::vector<Behaviour*>& list = passes_[pass];
  // The length is fixed here: behaviours added by a callback wait for the next walk of this pass.
  // The list may still grow and move its storage, so entries are read by index.
  const size_t n = list.size();
  const unsigned bit = 1u << pass;
  for (size_t i = 0; i < n; ++i) {
    Behaviour* b = list[i];
    if (!b || !b->live_ || !b->started_ || b->destroyQueued_) continue;
    f(b);
    // Still listed (not destroyed by its own callback) and found to have
    // no callback of its own: the pass leaves it from now on.
    if (list[i] == b && (b->notOverridden_ & bit)) {
      // Leaves a hole instead of erasing, which would shift the entries behind it away from their
      // recorded slots.
      list[i] = nullptr;
      ++passHoles_[pass];
    }
  }
  walking_ = false;
}

void World::runPendingStarts() {
  // A Start may enable further behaviours; the loop goes on until none are waiting, so they start
  // in the same call.
  while (!pendingStarts_.empty()) {
    std::vector<std::pair<Behaviour*, uint64_t>> list;
    list.swap(pendingStarts_);
    for (auto [b, id] : list) {
      if (!Object::isAlive(id)) continue;  // destroyed while it waited
      // Cleared before the checks, so a behaviour skipped as disabled can be queued again by its
      // next enable.
      b->startQueued_ = false;
      if (b->destroyQueued_ || b->started_) continue;
      if (!b->live_) continue;  // disabled again before it started: Start waits for the next enable
      b->started_ = true;
      b->Start();
    }
  }
}

// For the length of a step, Time::time and preciseTime show the fixed clock, then return to the
// frame's. deltaTime is left at the fixed value; tick() puts it back after the last step.
void World::fixedStep() {
  float saved = Time::time;
  Time::inFixedStep = true;
  Time::deltaTime = Time::fixedDeltaTime;
  fixedTimeD_ += Time::fixedDeltaTime;
  Time::fixedTime = static_cast<float>(fixedTimeD_);
  Time::time = Time::fixedTime;
  Time::preciseTime = fixedTimeD_;
  runPendingStarts();
  eachBehaviour(Behaviour::kFixedUpdatePass, [](Behaviour* b) { b->FixedUpdate(); });
  for (System* s : systems_) s->fixedStep(Time::fixedDeltaTime);
  // A loop of its own, so contact callbacks run after all systems have stepped.
  for (System* s : systems_) s->deliverContacts();
  Time::inFixedStep = false;
  Time::time = saved;
  Time::preciseTime = timeD_;
}

void World::tick(float realDt) {
  if (!(realDt >= 0)) realDt = 0;  // NaN or negative from a broken clock
  Time::unscaledDeltaTime = realDt;
  unscaledD_ += realDt;
  float scale = std::max(0.0f, Time::timeScale);
  // The cap applies before the scale: a 0.5 s hitch with a cap of 0.1 and a time scale of 2
  // advances game time by 0.2, while the unscaled clock gets the full 0.5.
  float dt = std::min(realDt, Time::maximumDeltaTime) * scale;
  timeD_ += dt;
  Time::deltaTime = dt;
  Time::time = static_cast<float>(timeD_);
  Time::unscaledTime = static_cast<float>(unscaledD_);
  Time::preciseTime = timeD_;
  Time::preciseUnscaledTime = unscaledD_;
  ++Time::frameCount;

  for (System* s : systems_) s->beginFrame();
  runPendingStarts();

  accumulator_ += dt;
  const double fixed = Time::fixedDeltaTime;
  // With a fixed step of 0.02, a frame of 0.05 runs two steps and carries 0.01 over, which
  // render() gets as alpha 0.5. The 1e-9 absorbs rounding in the sum; a fixed step of zero or less
  // runs no steps.
  while (fixed > 0 && accumulator_ + 1e-9 >= fixed) {
    accumulator_ -= fixed;
    fixedStep();
    flushDestroyed();  // objects destroyed by contacts leave before the next step
  }
  Time::deltaTime = dt;

  // Behaviours enabled during the fixed steps get their Start before their first Update.
  runPendingStarts();
  eachBehaviour(Behaviour::kUpdatePass, [](Behaviour* b) { b->Update(); });

  routineScheduler().resumeDue();
  runInvokes();

  for (System* s : systems_) s->advance(dt);

  eachBehaviour(Behaviour::kLateUpdatePass, [](Behaviour* b) { b->LateUpdate(); });
  if (onLateFrame) onLateFrame();

  float alpha = fixed > 0 ? static_cast<float>(accumulator_ / fixed) : 0.0f;
  for (System* s : systems_) s->render(alpha);

  // Due ids are taken out first and destroyed afterwards, so nothing that destroy() sets off can
  // touch the list while it is being filtered.
  std::vector<uint64_t> due;
  std::erase_if(timedDestroy_, [&](const TimedDestroy& t) {
    if (timeD_ + kDueSlack < t.due) return false;
    due.push_back(t.id);
    return true;
  });
  for (uint64_t id : due)
    if (Object* o = Object::find(id)) destroy(o);
  flushDestroyed();
  SceneManager::endOfFrame();
  for (System* s : systems_) s->endFrame();
}

// ---- delayed calls --------------------------------------------------------

void World::invoke(uint64_t owner, MethodKey key, std::function<void()> fn, float delay, float repeat) {
  // Due times are in scaled game time, so a time scale of 0 holds delayed calls back. A negative
  // delay counts as zero.
  invocations_.push_back(
      Invocation{owner, key, std::move(fn), timeD_ + std::max(0.0f, delay), repeat, invokeSeq_++, false});
}

// Marks and does not erase, because it may be called from inside a running delayed call;
// runInvokes removes the marked ones at its end. A null key matches all of the owner's calls.
void World::cancelInvokes(uint64_t owner, const MethodKey* key) {
  for (auto& i : invocations_)
    if (i.owner == owner && (!key || i.key == *key)) i.cancelled = true;
}

bool World::isInvoking(uint64_t owner, const MethodKey& key) const {
  for (auto& i : invocations_)
    if (!i.cancelled && i.owner == owner && i.key == key) return true;
  return false;
}

void World::runInvokes() {
  // Due calls run in order of due time, then of scheduling.
  std::vector<size_t> due;
  for (size_t i = 0; i < invocations_.size(); ++i)
    if (!invocations_[i].cancelled && invocations_[i].due <= timeD_ + kDueSlack) due.push_back(i);
  std::sort(due.begin(), due.end(), [this](size_t a, size_t b) {
    auto& x = invocations_[a];
    auto& y = invocations_[b];
    return x.due != y.due ? x.due < y.due : x.seq < y.seq;
  });
  // A call may schedule others and move the vector, so each due entry is looked up again by its
  // sequence number. That also catches one cancelled by a call before it.
  std::vector<uint64_t> seqs;
  for (size_t i : due) seqs.push_back(invocations_[i].seq);
  for (uint64_t seq : seqs) {
    auto it = std::find_if(invocations_.begin(), invocations_.end(), [seq](auto& v) { return v.seq == seq; });
    if (it == invocations_.end() || it->cancelled) continue;
    auto* owner = dynamic_cast<Behaviour*>(Object::find(it->owner));
    if (!owner || owner->destroyQueued_) {
      it->cancelled = true;
      continue;
    }
    // Runs a copy: if the call schedules another, the vector may reallocate and take the stored
    // function with it.
    std::function<void()> fn = it->fn;
    if (it->repeat > 0) {
      // Counts on from the old due time, not from now, so repeats do not drift. An entry runs at
      // most once a frame: due at 0.1 with a repeat of 0.1 and the clock at 0.35, it runs once,
      // moves to 0.2 and runs again next frame.
      it->due += it->repeat;
    } else {
      it->cancelled = true;
    }
    fn();
  }
  invocations_.erase(
      std::remove_if(invocations_.begin(), invocations_.end(), [](auto& v) { return v.cancelled; }),
      invocations_.end());
}

// ---- instantiate ----------------------------------------------------------

GameObject* World::instantiate(const GameObject* original, std::optional<Vec3> position,
                               std::optional<Quat> rotation, Transform* parent) {
  if (!original) {
    Log::error("Instantiate called with no original: is the template field set in the scene?");
    return nullptr;
  }
  auto made = copyTrees({const_cast<GameObject*>(original)}, true, parent, position, rotation);
  return made.empty() ? nullptr : made.front();
}

// Copying all roots in one call shares one map, so references between the trees lead to the
// copies.
std::vector<GameObject*> World::instantiateAll(const std::vector<GameObject*>& roots) {
  return copyTrees(roots, false, nullptr, std::nullopt, std::nullopt);
}

GameObject* World::copyAsTemplate(const GameObject* original, Transform* parent, uint64_t bundle) {
  if (!original) return nullptr;
  auto made =
      copyTrees({const_cast<GameObject*>(original)}, false, parent, std::nullopt, std::nullopt, bundle);
  return made.empty() ? nullptr : made.front();
}

// Works in two passes inside one batch: first makes the objects and components, noting old to new
// in a map, then redirects the copies' references through it. No Awake runs until endBatch, when
// the references are in place. Returns the copied roots; null roots are skipped, so the result may
// be shorter than the input.
std::vector<GameObject*> World::copyTrees(const std::vector<GameObject*>& roots, bool cloneNames,
                                          Transform* parent, std::optional<Vec3> position,
                                          std::optional<Quat> rotation,
                                          std::optional<uint64_t> templateBundle) {
  std::unordered_map<Object*, Object*> map;
  std::vector<GameObject*> made, madeRoots;
  beginBatch();
  for (GameObject* original : roots) {
    if (!original) continue;
    std::vector<GameObject*> src;
    collectTree(original, src);
    for (GameObject* s : src) {
      // Needs collectTree to list parents before their children; a parent not yet in the map would
      // come back null and leave the copy unlinked.
      Transform* p = s == original ? parent : static_cast<Transform*>(map[s->transform_->parent_]);
      std::string name = s == original && cloneNames ? s->name + "(Clone)" : s->name;
      GameObject* g =
          templateBundle ? createTemplate(std::move(name), *templateBundle) : createObject(std::move(name));
      g->tag = s->tag;
      g->layer = s->layer;
      g->activeSelf_ = s->activeSelf_;
      g->transform_->localPosition = s->transform_->localPosition;
      g->transform_->localRotation = s->transform_->localRotation;
      g->transform_->localScale = s->transform_->localScale;
      // Linked without SetParent, so the copied local pose now counts from the new parent.
      if (p) g->transform_->linkParent(p);
      map[s] = g;
      map[s->transform_] = g->transform_;
      for (size_t i = 1; i < s->components_.size(); ++i) {
        Component* c = s->components_[i].get();
        const TypeInfo* t = registry().typeOf(*c);
        if (!t || !t->clone) {
          Log::error("Instantiate: a component of '" + s->name +
                     "' has no registered type to copy it; skipped.");
          // The skipped component has no map entry, so references to it are looked up as null.
          continue;
        }
        map[c] = g->addComponent(t->clone(*c));
      }
      made.push_back(g);
      if (s == original) madeRoots.push_back(g);
    }
  }
  // Null tells the caller that the object is not part of this copy.
  auto remap = [&map](Object* o) -> Object* {
    auto it = map.find(o);
    return it == map.end() ? nullptr : it->second;
  };
  // Waits until all copies exist, since a field may point at something made later, such as a root
  // holding its own grandchild.
  for (GameObject* g : made)
    for (auto& c : g->components_) {
      const TypeInfo* t = registry().typeOf(*c);
      if (!t) continue;
      for (auto& f : t->fields) {
        if (f.kind != FieldInfo::Kind::Value) {
          f.remap(f.address(c.get()), remap);
        } else if (auto* vr = registry().valueRemap(f.type)) {
          (*vr)(f.address(c.get()), remap);
        }
      }
    }
  if (!madeRoots.empty()) {
    // These are world values, so they are set after linking, when the parent can be taken into
    // account. They apply to the first root.
    if (position) madeRoots.front()->transform_->setPosition(*position);
    if (rotation) madeRoots.front()->transform_->setRotation(*rotation);
  }
  // Must come before endBatch, which reads activeInHierarchy to decide what to wake; activeSelf_
  // was written directly above.
  for (GameObject* g : made) g->refreshActive(false);
  endBatch();
  return madeRoots;
}

}  // namespace engine
