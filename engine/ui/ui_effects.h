#pragma once
// UI effects: a burst of sprites flying from one widget to another (the keys
// flying to the key counter), an arrow at the screen edge pointing at a
// target that is off screen (the rats), and a pop that rises and fades over
// a point of the world ("Bonk!" over GrandPa's head).
//
// All keep plain state that advances headless; the UiSystem draws them.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace engine {

class Text;

class UIParticleBurst : public Component {
 public:
  static constexpr int kMaxCount = 200;  // sprites in flight per burst component

  int count = 10;                      // sprites per Play(), 0..kMaxCount
  Color color{1.0f, 0.84f, 0.25f, 1};  // tint of the sprites
  float duration = 1.2f;               // seconds from the first sprite leaving to the last arriving, > 0
  Ref<GameObject> target;              // the widget they fly to; none: they rise and fade
  std::string sprite = "key";          // a procedural sprite name (see UiSystem)
  float size = 56;                     // reference pixels, > 0

  void Play() { PlayCount(count); }
  // Starts `n` more sprites (clamped to 0..kMaxCount in flight).
  void PlayCount(int n);
  // Unscaled seconds; the UiSystem calls it once a frame.
  void advance(float dt);
  void clear() { particles_.clear(); }

  struct Particle {
    float delay = 0;  // seconds before it leaves
    float age = 0;    // seconds since Play
    Vec2 spread;      // reference pixels of the outward kick, y down
    float spin = 0;   // degrees of wobble
  };
  const std::vector<Particle>& particles() const { return particles_; }
  bool playing() const { return !particles_.empty(); }
  int arrived() const { return arrived_; }  // sprites that reached the target since the start

  void OnEnable() override;
  void OnDisable() override;
  // The bursts on shown objects (the UiSystem advances them).
  static const std::vector<UIParticleBurst*>& live();

  // Seconds one sprite flies.
  float flightTime() const;
  // Where a sprite is (screen pixels) between `from` and `to`, its size factor and
  // alpha 0..1; false while it waits. `scale`: screen px per reference px.
  bool place(const Particle& p, Vec2 from, Vec2 to, float scale, Vec2* pos, float* sizeFactor,
             float* alpha) const;

 private:
  std::vector<Particle> particles_;
  uint32_t rng_ = 0;
  int arrived_ = 0;
};

// Where an off-screen indicator goes: its centre and the direction it points.
struct IndicatorPlacement {
  bool show = false;   // false: the target is on screen (or there is nothing to point at)
  Vec2 position;       // screen pixels, top-left origin
  float angleDeg = 0;  // 0 points up, clockwise
  float distance = 0;  // metres from the camera
};

// For a target projected to `screenPoint` (pixels, top-left origin; z the
// depth in metres, negative behind the camera), on a screen of `screen`
// pixels, keeping `marginPx` from the edges.
IndicatorPlacement placeIndicator(Vec3 screenPoint, Vec2 screen, float marginPx);
// As placeIndicator, but a target on screen keeps its indicator too: over
// it by `liftPx`, pointing down at it, held `marginPx` inside the edges.
IndicatorPlacement placeIndicatorFollowing(Vec3 screenPoint, Vec2 screen, float marginPx, float liftPx);

class TargetIndicator : public Component {
 public:
  Ref<Transform> target;
  Ref<Text> distanceText;  // optional: gets "12 m"
  float margin = 90;       // reference pixels kept from the screen edge, >= 0
  float size = 84;         // reference pixels across the arrow's disc, > 0
  Color color{0.95f, 0.3f, 0.25f, 0.95f};
  bool followOnScreen = false;  // true: shown over the target while it is on screen too
  float lift = 70;              // reference pixels above the target when following it on screen, >= 0

  const IndicatorPlacement& placement() const { return placement_; }
  // The UiSystem sets it each frame a camera can project the target.
  void setPlacement(const IndicatorPlacement& p);

  void OnEnable() override;
  void OnDisable() override;
  static const std::vector<TargetIndicator*>& live();

 private:
  IndicatorPlacement placement_;
  int shownMetres_ = -1;
};

// A widget subtree shown for a moment over a point of the world: Play()
// shows its object, which then follows the point on screen, climbs `rise`
// and fades out, and hides itself again after `duration`. Without a target
// it pops where its rect puts it. Behind the camera it is not drawn.
class UIWorldPop : public Component {
 public:
  Ref<Transform> target;  // the world point it hangs over; none: its own rect
  Vec3 offset;            // metres added to the target's position (above a head)
  float duration = 0.8f;  // unscaled seconds from Play to gone, > 0
  float rise = 110;       // reference pixels it climbs over its life, >= 0

  // Shows the object and starts (or restarts) the pop.
  void Play();
  // Unscaled seconds; the UiSystem calls it once a frame. Hides the object at the end.
  void advance(float dt);
  bool playing() const { return playing_; }
  float progress() const;  // 0..1 of its life
  float alpha() const;     // 1 for the first part of its life, then down to 0
  float climb() const;     // 0..1 of `rise` climbed so far (eased)

  // The screen point (pixels, top left) of target + offset, when it is in
  // front of the camera; set by the UiSystem before each walk.
  struct Placement {
    bool show = false;
    Vec2 position;
  };
  const Placement& placement() const { return placement_; }
  void setPlacement(const Placement& p) { placement_ = p; }

  void OnEnable() override;
  void OnDisable() override;
  static const std::vector<UIWorldPop*>& live();

 private:
  float age_ = 0;
  bool playing_ = false;
  Placement placement_;
};

}  // namespace engine
