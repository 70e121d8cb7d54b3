#pragma once
// Animation as components. An Animator drives the rig below its object: each
// clip track names a part by its path from the Animator's object ("" is the
// object itself). Clip events call a handler by name on the behaviours of the
// Animator's object (SendMessage). Animators advance after Update (frame step
// 5), in the AnimationSystem that registerAnimComponents() adds to the World.
//
// The controller file (`controller`, a path under assets/) is loaded on the
// first use or OnEnable, and again whenever the path changes; controllers and
// clips are shared assets (anim_assets.h says where a controller's clips come
// from). Parts are bound on first use: the local transform a part has then is
// its rest pose, and a clip's channels are laid over it. A part that is gone
// is looked up again.
//
// As in the mainstream engines: a disabled Animator does not advance; one
// that is disabled and enabled again starts over (parameters at their
// defaults, the default state at time 0) unless keepStateOnDisable.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class AnimatorRuntime;
struct AnimationClip;
class AnimatorOverride;

// A clip asset as a field value: JSON names a clip file under assets/ ("anim/baby/crawl_walk.json").
using ClipRef = std::shared_ptr<const AnimationClip>;

// An override table: clip name -> replacement clip. Shared like an asset:
// changes show on every Animator it is installed on from their next update.
class AnimatorOverrideController {
 public:
  void set(const std::string& originalClipName, ClipRef clip);  // null removes the override
  ClipRef get(const std::string& originalClipName) const;
  std::shared_ptr<AnimatorOverride> table;  // engine bookkeeping
};
using OverrideRef = std::shared_ptr<AnimatorOverrideController>;

struct AnimatorStateView {
  std::string name;
  float length = 0;          // seconds
  float normalizedTime = 0;  // 0..1 per pass; looping states keep counting
  bool IsName(std::string_view n) const { return name == n; }
};

class Animator : public Component {
 public:
  Animator();
  Animator(const Animator& other);
  ~Animator() override;

  std::string controller;           // assets/ path of the controller file
  float speed = 1;                  // multiplier of animation time, >= 0
  bool applyRootMotion = false;     // kept for scene files; tracks on "" always move the object itself
  bool keepStateOnDisable = false;  // true: re-enabled, it goes on where it was

  void SetFloat(std::string_view name, float value);
  void SetFloat(std::string_view name, float value, float dampTime, float deltaTime);
  float GetFloat(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  bool GetBool(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  int GetInteger(std::string_view name) const;
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);
  bool GetTrigger(std::string_view name) const;
  // Takes effect at the next animator update.
  void Play(std::string_view state, int layer = 0, float normalizedTime = -1);
  AnimatorStateView GetCurrentAnimatorStateInfo(int layer = 0) const;
  AnimatorStateView GetNextAnimatorStateInfo(int layer = 0) const;
  bool IsInTransition(int layer = 0) const;
  bool HasState(std::string_view state) const;
  // True once the controller file is loaded (false when it is missing or broken).
  bool hasController() const;

  // The override table in use (installs it; null removes it).
  void setOverrideController(OverrideRef table);
  OverrideRef overrideController() const { return override_; }

  // Forgets the bound parts: the next update looks them up again and takes
  // their current local transforms as the rest pose (after rebuilding a rig).
  void Rebind();

  void OnEnable() override;
  void OnDisable() override;

  AnimatorRuntime* runtime() const;  // loads the controller if needed; never null
  void advance(float dt);            // called by the AnimationSystem; dt in scaled seconds
  // One step of getting ready ahead of use, so that the frame that first
  // plays a state does not read files: loads the controller, then reads its
  // clips one a call, then makes the pose entries of the parts they move.
  // True when it did a step; false once there is nothing left to do. The
  // AnimationSystem calls it in the frames after a scene load, one step a
  // frame, for every Animator of the scene, enabled or not.
  bool prepareStep();

 private:
  struct Rig;
  void ensureLoaded() const;
  bool checkLayer(int layer, const char* op) const;
  void applyPose();
  void fireEvents();

  std::shared_ptr<AnimatorRuntime> runtime_;
  OverrideRef override_;
  std::unique_ptr<Rig> rig_;  // bound parts, rest poses, scratch buffers, log-once sets
};

// Blends a part (a hand, the head) toward a target: weight 0 leaves the
// animated pose, 1 puts it on the target (world position and rotation).
// Applied after animation, every frame; a part no clip moves blends from the
// pose it had before the rig first moved it, so a weight held over frames
// does not creep.
class RigWeight : public Component {
 public:
  RigWeight() = default;
  RigWeight(const RigWeight& other);

  Ref<Transform> target;
  float weight = 0;  // 0..1
  bool position = true;
  bool rotation = true;
  void LateApply();

  void OnEnable() override;
  void OnDisable() override;

 private:
  bool wrote_ = false;  // the rig moved the part last frame
  bool warned_ = false;
  Vec3 sourcePosition_, writtenPosition_;  // local, before and after the blend
  Quat sourceRotation_, writtenRotation_;
};

// Registers Animator and RigWeight, the scene-file codecs of ClipRef,
// std::vector<ClipRef> and OverrideRef, and adds the AnimationSystem to the
// World. Idempotent.
void registerAnimComponents();

}  // namespace engine
