#pragma once
// Game time. Read anywhere; written only by the World's frame loop.
// Inside FixedUpdate, deltaTime is the fixed step and time is the fixed time.

namespace engine {

struct Time {
  static inline float deltaTime = 0;           // scaled seconds of this frame
  static inline float unscaledDeltaTime = 0;   // real seconds of this frame
  static inline float time = 0;                // scaled seconds since start
  static inline float unscaledTime = 0;        // real seconds since start
  static inline float fixedDeltaTime = 0.02f;  // seconds per physics step
  static inline float fixedTime = 0;           // scaled time of the last fixed step
  static inline float timeScale = 1;           // 0 freezes fixed steps, scaled waits and delayed calls
  static inline float maximumDeltaTime = 1.0f / 3.0f;  // cap of one frame's scaled time, seconds
  static inline int frameCount = 0;
  // The same clocks in double precision: a float's rounding after minutes of
  // play is larger than a frame's slack, so waits compare against these.
  static inline double preciseTime = 0;
  static inline double preciseUnscaledTime = 0;
  static inline bool inFixedStep = false;
};

}  // namespace engine
