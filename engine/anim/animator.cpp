/*
 * Turns the output of an AnimatorRuntime into moved transforms and handler calls. Each advance has
 * the runtime fill a pose and an event list held in the private rig, lays the pose over the bound
 * parts' rest transforms, then sends the events. The controller is loaded lazily: whatever needs
 * the runtime first compares the path with the one last tried, and prepareStep does the same work
 * ahead of use in small steps. RigWeight runs after the animators in the same frame, so it blends
 * from the pose the clips have just written.
 */
#include "engine/anim/animator.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "engine/anim/anim_assets.h"
#include "engine/anim/animation_system.h"
#include "engine/anim/animator_runtime.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"

namespace engine {

// ---- override table ---------------------------------------------------------

void AnimatorOverrideController::set(const std::string& originalClipName, ClipRef clip) {
  if (!table) table = std::make_shared<AnimatorOverride>();
  table->set(originalClipName, std::move(clip));
}

// Gives nullptr both when no table exists yet and when the table has no entry for that name.
ClipRef AnimatorOverrideController::get(const std::string& originalClipName) const {
  return table ? table->find(originalClipName) : nullptr;
}

// ---- animator -----------------------------------------------------------------

struct Animator::Rig {
  // An entry with an empty transform is unbound: prepareStep makes such entries ahead of time, and
  // a destroyed part leaves one behind. `rest` means something only once a transform has been
  // bound.
  struct Part {
    Ref<Transform> transform;
    Trs rest;  // local transform when first bound
  };
  std::unordered_map<std::string, Part, StringHash, std::equal_to<>> parts;
  std::unordered_set<std::string> warned;  // log-once keys
  Pose pose;
  std::vector<FiredEvent> events;
  std::vector<FiredEvent> firing;  // the events being sent; kept for its buffer
  // Controller loading: the path last tried, whether it loaded.
  std::string loadedPath;
  // Kept apart from loadedPath because an empty controller equals the initial path; without it the
  // first pass, which sets the debug name and a null controller, would be skipped.
  bool tried = false;
  bool loaded = false;
  // Starts false, so the first OnEnable does not reset the runtime and parameters set before it
  // survive.
  bool wasDisabled = false;
  bool prepared = false;  // prepareStep is done for loadedPath
  std::shared_ptr<const AnimatorOverride> installedTable;

  // True only the first time a key is seen. Callers prefix their keys ("layer:", "part:",
  // "event:") so that a part and an event of the same name do not silence each other.
  bool once(const std::string& key) { return warned.insert(key).second; }
};

// The runtime exists from construction on, so parameter calls have something to talk to even with
// no controller.
Animator::Animator() : runtime_(std::make_shared<AnimatorRuntime>()), rig_(std::make_unique<Rig>()) {}

// Copies the settings and shares the override table; the copy runs a state
// machine of its own and binds its own rig.
Animator::Animator(const Animator& other)
    : Component(other),
      controller(other.controller),
      speed(other.speed),
      applyRootMotion(other.applyRootMotion),
      keepStateOnDisable(other.keepStateOnDisable),
      runtime_(std::make_shared<AnimatorRuntime>()),
      override_(other.override_),
      rig_(std::make_unique<Rig>()) {}

// Defined here because destroying the unique_ptr needs the complete Rig, which the header only
// declares.
Animator::~Animator() = default;

// Const, yet it changes the rig and runtime behind their pointers, so that getters can load too.
// The path is recorded before loading, so a missing file is tried and logged once, not every
// frame; only a different path causes another try. Bound parts and their rest poses are left alone
// when the controller changes.
void Animator::ensureLoaded() const {
  Rig& rig = *rig_;
  if (rig.tried && rig.loadedPath == controller) return;
  rig.tried = true;
  rig.loadedPath = controller;
  rig.loaded = false;
  runtime_->setDebugName(gameObject() ? gameObject()->name : std::string());
  if (controller.empty()) {
    runtime_->setController(nullptr);
    return;
  }
  std::string error;
  auto asset = loadControllerAsset(controller, &error);
  if (!asset) {
    Log::error("Animator on '" + name() + "': " + error +
               ". It stays still; fix the controller path or file");
    runtime_->setController(nullptr);
    return;
  }
  runtime_->setClipLibrary(asset->clips);
  runtime_->setController(asset->controller);
  rig.loaded = true;
}

AnimatorRuntime* Animator::runtime() const {
  ensureLoaded();
  return runtime_.get();
}

bool Animator::hasController() const {
  ensureLoaded();
  return rig_->loaded;
}

// The warning is keyed by operation, not by layer: after Play on layer 1 has warned, Play on layer
// 2 is refused silently.
bool Animator::checkLayer(int layer, const char* op) const {
  if (layer == 0) return true;
  if (rig_->once(std::string("layer:") + op))
    Log::warning("Animator on '" + name() + "': " + op + " asked for layer " + std::to_string(layer) +
                 "; only layer 0 exists");
  return false;
}

void Animator::SetFloat(std::string_view n, float value) { runtime()->setFloat(n, value); }
void Animator::SetFloat(std::string_view n, float value, float dampTime, float deltaTime) {
  runtime()->setFloat(n, value, dampTime, deltaTime);
}
float Animator::GetFloat(std::string_view n) const { return runtime()->getFloat(n); }
void Animator::SetBool(std::string_view n, bool value) { runtime()->setBool(n, value); }
bool Animator::GetBool(std::string_view n) const { return runtime()->getBool(n); }
void Animator::SetInteger(std::string_view n, int value) { runtime()->setInteger(n, value); }
int Animator::GetInteger(std::string_view n) const { return runtime()->getInteger(n); }
void Animator::SetTrigger(std::string_view n) { runtime()->setTrigger(n); }
void Animator::ResetTrigger(std::string_view n) { runtime()->resetTrigger(n); }
bool Animator::GetTrigger(std::string_view n) const { return runtime()->getTrigger(n); }
bool Animator::HasState(std::string_view state) const { return runtime()->hasState(state); }

void Animator::Play(std::string_view state, int layer, float normalizedTime) {
  if (!checkLayer(layer, "Play")) return;
  // The default -1, any other negative and NaN all fail the comparison and become kKeepTime; 0 and
  // above are passed on unchanged.
  runtime()->play(state, normalizedTime >= 0 ? normalizedTime : kKeepTime);
}

namespace {
AnimatorStateView viewOf(const AnimatorStateInfo& info) {
  return {info.name, info.length, info.normalizedTime};
}
}  // namespace

// A refused layer yields an empty view: no name, length 0, time 0.
AnimatorStateView Animator::GetCurrentAnimatorStateInfo(int layer) const {
  if (!checkLayer(layer, "GetCurrentAnimatorStateInfo")) return {};
  return viewOf(runtime()->currentState());
}

AnimatorStateView Animator::GetNextAnimatorStateInfo(int layer) const {
  if (!checkLayer(layer, "GetNextAnimatorStateInfo")) return {};
  return viewOf(runtime()->nextState());
}

bool Animator::IsInTransition(int layer) const {
  if (!checkLayer(layer, "IsInTransition")) return false;
  return runtime()->isInTransition();
}

void Animator::setOverrideController(OverrideRef table) {
  override_ = std::move(table);
  // Installed here and re-checked at every update, so a table created by the
  // first set() after installing still counts.
  if (override_ && !override_->table) override_->table = std::make_shared<AnimatorOverride>();
  rig_->installedTable = override_ ? override_->table : nullptr;
  runtime_->setOverride(rig_->installedTable);
}

// During play the parts still hold the last pose written, so that pose becomes the new rest unless
// the transforms are put back first.
void Animator::Rebind() { rig_->parts.clear(); }

// With three clips still to be read, call 1 loads the controller, calls 2 to 4 read a clip each,
// call 5 makes the entries and call 6 returns false. If OnEnable has already loaded the
// controller, the first of these steps falls away.
bool Animator::prepareStep() {
  Rig& rig = *rig_;
  if (!rig.tried || rig.loadedPath != controller) {
    rig.prepared = false;
    ensureLoaded();
    return true;
  }
  // A controller that is empty or failed to load has nothing to prepare, so the caller moves on to
  // the next Animator.
  if (rig.prepared || !rig.loaded) return false;
  const ClipLibrary* clips = runtime_->clipLibrary();
  if (clips && clips->loadNextPending()) return true;
  // Entries made now are found, not made, when a clip first moves the part;
  // a part is still bound (and its rest pose taken) only then.
  if (clips)
    clips->forEachLoaded([&rig](const AnimationClip& clip) {
      // try_emplace leaves existing entries as they are, so a part already bound keeps its
      // transform and rest pose.
      for (const AnimationTrack& track : clip.tracks) {
        rig.pose.parts.try_emplace(track.path);
        rig.parts.try_emplace(track.path);
      }
    });
  rig.prepared = true;
  return true;
}

void Animator::OnEnable() {
  ensureLoaded();
  // Starting over also drops parameter values set while the Animator was disabled.
  if (rig_->wasDisabled && !keepStateOnDisable) runtime_->reset();
  rig_->wasDisabled = false;
  AnimationSystem::get().add(this);
}

void Animator::OnDisable() {
  rig_->wasDisabled = true;
  AnimationSystem::get().remove(this);
}

// Brings the controller, override table and speed up to date before updating, so field changes
// made since the last frame count in this one. Events go out after the pose is applied, so
// handlers see the parts where this frame put them.
void Animator::advance(float dt) {
  if (!enabled() || !gameObject()) return;
  ensureLoaded();
  std::shared_ptr<const AnimatorOverride> table = override_ ? override_->table : nullptr;
  // Compares the table's identity only; edits inside a table need no reinstall, since the runtime
  // shares the same object.
  if (table != rig_->installedTable) {
    rig_->installedTable = table;
    runtime_->setOverride(table);
  }
  runtime_->setSpeed(speed);  // a negative or NaN speed is logged once and reads as 0
  // A zero, negative or non-finite dt becomes 0 and the update still runs, so the pose is written
  // even while time stands still.
  runtime_->update(std::isfinite(dt) && dt > 0 ? dt : 0.0f, &rig_->pose, &rig_->events);
  applyPose();
  fireEvents();
}

void Animator::applyPose() {
  Rig& rig = *rig_;
  Transform* self = transform();
  for (const auto& [path, channels] : rig.pose.parts) {
    // Entries made ahead by prepareStep have no animated channels until a clip drives them;
    // skipping them here leaves the part unbound and its rest pose untaken.
    if (!channels.animated()) continue;
    Rig::Part* part = nullptr;
    auto it = rig.parts.find(path);
    if (it != rig.parts.end() && it->second.transform) {
      part = &it->second;
    } else {
      // An unbound part is searched for on every frame that animates it, so a child added later is
      // picked up; only the warning is limited to once.
      Transform* t = path.empty() ? self : self->Find(path);
      if (!t) {
        if (rig.once("part:" + path))
          Log::warning("Animator on '" + name() + "': the clip moves the part '" + path +
                       "', which is not below the object; add a child of that path or fix the track");
        continue;
      }
      part = &rig.parts[path];
      part->transform = t;
      // Taken before the first write below, otherwise the rest pose would already contain
      // animation.
      part->rest = {t->localPosition, t->localRotation, t->localScale};
    }
    Transform* t = part->transform.get();
    // Starts from the rest pose, not from last frame's result, so partial weights do not pile up.
    // All three local values are then written, which overwrites what other code set on the part.
    Trs out = channels.applyTo(part->rest);
    t->localPosition = out.position;
    t->localRotation = out.rotation;
    t->localScale = out.scale;
  }
}

namespace {
// No SendMessage for a bool argument: the handler table takes it directly.
bool sendBool(GameObject* go, const std::string& handler, bool arg) {
  bool any = false;
  // Collected first because a handler may add a component, which could invalidate iterators into
  // the object's own list.
  std::vector<Component*> list;
  for (auto& c : go->components()) list.push_back(c.get());
  for (Component* c : list) {
    const TypeInfo* t = registry().typeOf(*c);
    if (const HandlerInfo* h = t ? t->findHandler(handler) : nullptr) {
      h->call(c, HandlerArg(arg));
      // Every component with the handler is called, not just the first; one is enough to count as
      // received.
      any = true;
    }
  }
  return any;
}

bool send(GameObject* go, const FiredEvent& e) {
  return std::visit(
      [&](auto&& a) -> bool {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, std::monostate>)
          return go->SendMessage(e.function);
        else if constexpr (std::is_same_v<A, bool>)
          return sendBool(go, e.function, a);
        else
          return go->SendMessage(e.function, a);
      },
      e.arg);
}

void traceEvent(GameObject* go, const FiredEvent& e, bool received) {
  // Leaves before any field is built, so an inactive trace costs no strings.
  if (!Trace::active()) return;
  std::vector<TraceField> fields{{"object", go->path()},
                                 {"function", e.function},
                                 {"state", e.state},
                                 {"clip", e.clip},
                                 {"time", static_cast<double>(e.time)},
                                 {"received", received}};
  std::visit(
      [&](auto&& a) {
        using A = std::decay_t<decltype(a)>;
        // Numbers are widened to the trace's int64 and double; an event without an argument gets
        // no "arg" field.
        if constexpr (std::is_same_v<A, int>)
          fields.emplace_back("arg", static_cast<int64_t>(a));
        else if constexpr (std::is_same_v<A, float>)
          fields.emplace_back("arg", static_cast<double>(a));
        else if constexpr (std::is_same_v<A, bool> || std::is_same_v<A, std::string>)
          fields.emplace_back("arg", a);
      },
      e.arg);
  Trace::record("anim_event", std::move(fields));
}
}  // namespace

void Animator::fireEvents() {
  if (rig_->events.empty()) return;
  // A handler may play, set parameters or hide this object: walk the events
  // moved aside (both lists keep their buffers), and stop once the object no
  // longer gets callbacks.
  std::vector<FiredEvent>& events = rig_->firing;
  // `firing` was emptied at the end of the previous call, so the swap leaves an empty list for the
  // runtime's next update.
  events.swap(rig_->events);
  GameObject* go = gameObject();
  for (const FiredEvent& e : events) {
    if (!enabledInWorld()) break;
    bool received = send(go, e);
    traceEvent(go, e, received);
    if (!received && rig_->once("event:" + e.function))
      Log::warning("Animator on '" + name() + "': clip '" + e.clip + "' calls '" + e.function +
                   "', which no component of the object handles; register a handler of that name");
  }
  // Also reached after the break above: events not yet sent are dropped, not kept for when the
  // object is enabled again.
  events.clear();
}

// ---- rig weight -------------------------------------------------------------

RigWeight::RigWeight(const RigWeight& other)
    : Component(other),
      target(other.target),
      weight(other.weight),
      position(other.position),
      rotation(other.rotation) {}

void RigWeight::OnEnable() { AnimationSystem::get().add(this); }
void RigWeight::OnDisable() { AnimationSystem::get().remove(this); }

// Undoes last frame's blend if nothing else moved the part, then blends afresh. With weight 0.5, a
// source at x 0 and a target at x 2, a straight blend writes 1 every frame; starting from the
// written 1 would give 1.5, then 1.75.
void RigWeight::LateApply() {
  Transform* part = transform();
  if (!part) return;
  // The rig's own result from last frame means no clip moved the part since:
  // blend from the pose it had before, not from the blended one.
  bool untouched =
      wrote_ && part->localPosition == writtenPosition_ && part->localRotation == writtenRotation_;
  Vec3 fromPosition = untouched ? sourcePosition_ : part->localPosition;
  Quat fromRotation = untouched ? sourceRotation_ : part->localRotation;
  // A weight of 1.5 counts as 1, and a NaN or infinite one as 0, which releases the part.
  float w = std::isfinite(weight) ? mathf::clamp01(weight) : 0.0f;
  Transform* goal = target.get();
  if (w > 0 && !goal && !warned_) {
    warned_ = true;
    Log::warning("RigWeight on '" + name() +
                 "' has a weight but no target; set the target or the weight to 0");
  }
  if (w <= 0 || !goal || (!position && !rotation)) {
    // Restores the source only if the rig's own result is still there; a pose written since by a
    // clip or other code stays.
    if (untouched) {
      part->localPosition = fromPosition;
      part->localRotation = fromRotation;
    }
    wrote_ = false;
    return;
  }
  // The source must be back in place before the world pose is read below, since that pose follows
  // from the local values.
  part->localPosition = fromPosition;
  part->localRotation = fromRotation;
  Trs from{part->position(), part->rotation(), Vec3::one()};
  Trs to{goal->position(), goal->rotation(), Vec3::one()};
  Trs blended = blendTowards(from, to, w);
  if (position) part->setPosition(blended.position);
  if (rotation) part->setRotation(blended.rotation);
  sourcePosition_ = fromPosition;
  sourceRotation_ = fromRotation;
  // Read back after the world setters, because the conversion to local space may round; the exact
  // comparison on the next call needs the values as stored.
  writtenPosition_ = part->localPosition;
  writtenRotation_ = part->localRotation;
  wrote_ = true;
}

}  // namespace engine
