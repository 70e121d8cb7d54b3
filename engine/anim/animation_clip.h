#pragma once
// Keyframed clips for rigs of primitive parts, and the library that names them.
//
// A clip moves parts of a rig, each found by its path under the animated
// object ("Body/ArmL"; "" is the object itself). A track may key any subset
// of position, rotation and scale. Between keys positions and scales move
// linearly and rotations along the short arc; before the first key and after
// the last the end key holds. A looping clip does not blend its last key into
// its first: key the first pose again at the clip's length for a seamless loop.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/anim/pose.h"
#include "engine/core/math.h"

namespace engine {

struct Vec3Key {
  float time = 0;  // seconds from the clip's start
  Vec3 value;
};

struct QuatKey {
  float time = 0;  // seconds from the clip's start
  Quat value;      // unit quaternion (file form may be Euler degrees: Z, then X, then Y)
};

struct AnimationTrack {
  std::string path;               // part path under the animated object; "" is the object itself
  std::vector<Vec3Key> position;  // local position, metres; keys in time order
  std::vector<QuatKey> rotation;  // local rotation; keys in time order
  std::vector<Vec3Key> scale;     // local scale; keys in time order
  bool empty() const { return position.empty() && rotation.empty() && scale.empty(); }
};

// The optional constant handed to the handler a clip event calls.
using EventArg = std::variant<std::monostate, int, float, bool, std::string>;

struct ClipEvent {
  float time = 0;        // seconds from the clip's start, 0..length
  std::string function;  // name of the handler to call on the object's behaviours
  EventArg arg;          // none by default
};

struct AnimationClip {
  std::string name;   // how controllers and override tables refer to it
  float length = 1;   // seconds, > 0
  bool loop = false;  // default for states that do not say
  std::vector<AnimationTrack> tracks;
  std::vector<ClipEvent> events;

  // Adds every track at clip time `time` (seconds, clamped to 0..length) to
  // `pose` at `weight` (0..1).
  void sample(float time, float weight, Pose* pose) const;
  // Puts keys and events in time order (clips built in code may need it;
  // the file loader already refuses keys out of order).
  void sortKeys();
};

Vec3 sampleKeys(const std::vector<Vec3Key>& keys, float time);
Quat sampleKeys(const std::vector<QuatKey>& keys, float time);

// Clips by name. Controllers name clips; the runtime looks them up here
// after its override table had its say.
class ClipLibrary {
 public:
  // Replaces a clip of the same name. A clip without a name is refused.
  void add(std::shared_ptr<const AnimationClip> clip);
  void add(AnimationClip clip) { add(std::make_shared<const AnimationClip>(std::move(clip))); }
  // A clip read the first time it is looked up, so that a scene starts
  // without parsing the clips of states it has not entered yet: `load`
  // returns the clip under `name`, or nullptr once it has said why; the
  // library keeps the answer. Replaces a clip of the same name.
  using ClipLoader = std::function<std::shared_ptr<const AnimationClip>()>;
  void addDeferred(std::string name, ClipLoader load);
  // nullptr when there is no clip of that name (or its deferred load failed).
  std::shared_ptr<const AnimationClip> find(std::string_view name) const;
  // Reads one clip still to be read (as find would); false when none is left.
  // Lets a scene read its clips a frame at a time instead of in the frame
  // that first plays each one.
  bool loadNextPending() const;
  // Every clip read so far.
  template <class F>
  void forEachLoaded(F&& f) const {
    for (const auto& [name, clip] : clips_) f(*clip);
  }
  // Clips held, loaded or still to be read.
  size_t size() const { return clips_.size() + pending_.size(); }

 private:
  mutable std::unordered_map<std::string, std::shared_ptr<const AnimationClip>, StringHash, std::equal_to<>>
      clips_;
  using PendingMap = std::unordered_map<std::string, ClipLoader, StringHash, std::equal_to<>>;
  std::shared_ptr<const AnimationClip> loadPending(PendingMap::iterator p) const;
  mutable PendingMap pending_;
};

}  // namespace engine
