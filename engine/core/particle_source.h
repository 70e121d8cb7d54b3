#pragma once
// Particles for drawing, published by the module that simulates them (the
// physics ParticleSystem), so that the renderer draws them without knowing
// that module. What crosses over: the live particles as of the last fixed
// step, and the drawing style.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class ParticleSource : public Component {
 public:
  // Live particle positions, sizes and colours for drawing.
  struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0, lifetime = 1, size = 0.1f;
    Color color;
  };
  virtual const std::vector<Particle>& particles() const = 0;
  // "spray", "water", "shock", "confetti", "bang"; any other name draws the
  // particles' own colours.
  virtual const std::string& particleLook() const = 0;
};

}  // namespace engine
