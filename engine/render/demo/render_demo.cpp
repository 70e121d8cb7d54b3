// Sandbox for engine/render: a lit floor, boxes with shadows, an outlined
// sphere, a throw arc, a water spray and a UI panel.
//   render_demo [--screenshot out.png] [--frames N] [--width W] [--height H]
// With --screenshot the frame N (default 5) is written and the demo exits.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/geometry/primitives.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace {

// The defaults give a windowed 1280x720 run with the distant camera. main overwrites single fields
// as it walks argv, so the last of several repeated flags wins.
struct Options {
  std::string screenshot;
  int frames = 0;  ///< 0: run until the window closes
  int width = 1280, height = 720;
  bool close = false;  ///< camera near the boxes, to inspect shadows and outlines
};

// Succeeds only if the whole string is a number within lo..hi, and leaves *out alone otherwise.
// "12x" fails because *end is 'x'. An empty string parses as 0 and is refused only by the range,
// which works here since the callers pass a lo of 1 or 64. strtol saturates on overflow, which
// also lands outside the range.
bool parseInt(const char* s, int lo, int hi, int* out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!end || *end || v < lo || v > hi) return false;
  *out = static_cast<int>(v);
  return true;
}

// main returns this 2 as the exit code, which keeps a bad command line apart from the 1 used for
// window, renderer and screenshot failures.
int usage(const std::string& problem) {
  std::fprintf(stderr,
               "render_demo: %s\nusage: render_demo [--screenshot FILE.png] [--frames N] [--width W] "
               "[--height H] [--close]\n",
               problem.c_str());
  return 2;
}

// Deterministic 0..1 noise so the spray looks the same in every screenshot.
float hash01(uint32_t n) {
  // The arithmetic must stay unsigned: the products overflow on purpose and unsigned wrap-around
  // is well defined.
  n = (n << 13) ^ n;
  n = n * (n * n * 15731u + 789221u) + 1376312589u;
  // Dropping the top bit leaves 31 bits, so the quotient covers 0..1 with both ends possible. For
  // n = 0 the mix leaves 1376312589, which gives about 0.641.
  return static_cast<float>(n & 0x7fffffffu) / static_cast<float>(0x7fffffff);
}

// Scale comes before rotation here, the reverse of Mat4::trs, because more of the scene's calls
// set a scale than a rotation.
Mat4 at(Vec3 p, Vec3 scale = Vec3::one(), Quat r = Quat::identity()) { return Mat4::trs(p, r, scale); }

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Steps i onto the value so the loop does not read it again as a flag. After the last argument
    // it returns null and leaves i alone; the flag's condition then fails, and the chain falls
    // through to the usage error at its end.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    if (a == "--screenshot" && (v = next())) {
      opt.screenshot = v;
    } else if (a == "--frames" && (v = next())) {
      if (!parseInt(v, 1, 1000000, &opt.frames)) return usage("--frames takes 1..1000000");
    } else if (a == "--close") {
      opt.close = true;
    } else if (a == "--width" && (v = next())) {
      if (!parseInt(v, 64, 8192, &opt.width)) return usage("--width takes 64..8192");
    } else if (a == "--height" && (v = next())) {
      if (!parseInt(v, 64, 8192, &opt.height)) return usage("--height takes 64..8192");
    } else {
      return usage("unknown or incomplete argument '" + a + "'");
    }
  }
  // A capture needs a last frame, so the endless default of 0 becomes 5. A count given with
  // --frames is kept.
  if (!opt.screenshot.empty() && opt.frames == 0) opt.frames = 5;

  std::string error;
  WindowDesc desc;
  desc.title = "render demo";
  desc.width = opt.width;
  desc.height = opt.height;
  // Captures run without vsync, so they need not wait for the display between frames.
  desc.vsync = opt.screenshot.empty();
  auto window = Window::create(desc, &error);
  if (!window) {
    std::fprintf(stderr, "render_demo: %s\n", error.c_str());
    return 1;
  }
  // Declared after the window it draws into, so on return it is destroyed first, while the window
  // still exists.
  auto renderer = Renderer::create(*window, &error);
  if (!renderer) {
    std::fprintf(stderr, "render_demo: %s\n", error.c_str());
    return 1;
  }
  Renderer& r = *renderer;

  // Meshes and textures are made once, ahead of the loop; the frames below only reuse their
  // handles.
  const MeshId cube = r.createMesh(primitives::cube());
  const MeshId sphere = r.createMesh(primitives::sphere());
  const MeshId capsule = r.createMesh(primitives::capsule());
  const MeshId cylinder = r.createMesh(primitives::cylinder());
  const MeshId cone = r.createMesh(primitives::cone());
  const MeshId plane = r.createMesh(primitives::plane());

  const TextureId checker =
      r.createTexture(makeCheckerImage(256, 256, 8, {0.93f, 0.89f, 0.80f}, {0.82f, 0.76f, 0.66f}));
  const TextureId stripes =
      r.createTexture(makeStripesImage(128, 128, 6, {1.0f, 0.55f, 0.65f}, {1.0f, 0.85f, 0.9f}, 45));
  // Four texels of width are enough: the blend is vertical by default, so the columns are
  // identical.
  const TextureId gradient =
      r.createTexture(makeGradientImage(4, 128, {0.45f, 0.75f, 1.0f}, {0.2f, 0.35f, 0.8f}), {false, true});

  // White leaves the checker's own colours unchanged, since the material colour multiplies the
  // texture.
  MaterialRef floor = makeSharedMaterial(Color::white(), checker);
  floor->textureScale = {6, 6};
  floor->specular = 0.05f;
  MaterialRef red = makeSharedMaterial({0.92f, 0.25f, 0.22f});
  MaterialRef blue = makeSharedMaterial({0.25f, 0.45f, 0.95f});
  MaterialRef green = makeSharedMaterial({0.35f, 0.8f, 0.4f});
  MaterialRef toy = makeSharedMaterial(Color::white(), stripes);
  MaterialRef sphereMat = makeSharedMaterial({0.98f, 0.8f, 0.55f});
  sphereMat->specular = 0.5f;
  MaterialRef cream = makeSharedMaterial({0.95f, 0.92f, 0.85f});
  // An alpha of 0.45 is below 1, which puts this material in the blended draws that follow the
  // opaque ones.
  MaterialRef ghost = makeSharedMaterial({0.6f, 0.9f, 1.0f, 0.45f});

  std::vector<WindowEvent> events;
  bool running = true;
  // Counting from 1 makes frame the number of frames drawn so far, so --frames 5 stops after the
  // fifth. A quit event only clears running; the frame in progress is still drawn.
  for (int frame = 1; running; ++frame) {
    events.clear();
    window->pollEvents(&events);
    for (const WindowEvent& e : events) {
      if (e.type == WindowEvent::Type::Quit) running = false;
      if (e.type == WindowEvent::Type::KeyDown && e.key == KeyCode::Escape) running = false;
    }
    // Read anew each frame, so a resized window changes the aspect ratio and moves the frame
    // counter in the corner.
    const WindowSize size = window->size();
    // Time comes from the frame number and not from a clock, so frame N shows the same scene on
    // any machine. Frame 60 is t = 1.
    const float t = frame / 60.0f;

    r.beginFrame({0.62f, 0.78f, 0.92f});
    const Vec3 eye = opt.close ? Vec3{1.5f, 3.0f, -2.5f} : Vec3{0, 5.5f, -9.5f};
    const Vec3 target = opt.close ? Vec3{2.5f, 0.3f, 1.5f} : Vec3{0, 0.6f, 1.5f};
    const Quat camRot = Quat::lookRotation(target - eye);
    r.setCamera(Mat4::view(eye, camRot), Mat4::perspective(55, size.aspect(), 0.1f, 200), eye);
    r.setDirectionalLight(Vec3{0.45f, -1.0f, 0.55f}, {1.0f, 0.96f, 0.88f}, 1.1f, {0.42f, 0.47f, 0.58f});

    r.draw(plane, *floor, at({0, 0, 0}, {2, 1, 2}), {.castShadow = false});
    // The y of each cube is half its y scale, which rests a unit cube centred on its origin on the
    // floor at y = 0.
    r.draw(cube, *red, at({3, 0.5f, 1}));    // +X: must appear on the right
    r.draw(cube, *blue, at({-3, 0.5f, 1}));  // -X: on the left
    // The only mesh whose transform depends on t: its yaw is 30 at t = 0 and 50 at frame 60.
    r.draw(cube, *green, at({1.2f, 1.0f, 4.5f}, {1, 2, 1}, Quat::euler(0, 30 + t * 20, 0)));
    r.draw(cube, *toy, at({-1.6f, 0.35f, -1.2f}, {0.7f, 0.7f, 0.7f}, Quat::euler(0, -20, 0)));
    r.draw(sphere, *sphereMat, at({0, 0.75f, 0.8f}, {1.5f, 1.5f, 1.5f}),
           {.outline = true, .outlineColor = {1.0f, 0.55f, 0.1f}, .outlineWidth = 4});
    r.draw(capsule, *cream, at({-3.6f, 1.0f, 4.0f}));
    r.draw(cylinder, *blue, at({3.6f, 0.5f, 4.2f}, {0.8f, 0.5f, 0.8f}));
    r.draw(cone, *red, at({-0.2f, 0.5f, 6.5f}));
    r.draw(sphere, *ghost, at({2.0f, 0.6f, -1.6f}, {1.2f, 1.2f, 1.2f}), {.castShadow = false});

    // A throw arc, in world units, and its landing ring in pixels.
    std::vector<Vec3> arc, ring;
    // Forty steps need 41 points, so the loop includes i = 40 and u reaches exactly 1.
    for (int i = 0; i <= 40; ++i) {
      float u = i / 40.0f;
      // The added height is zero at both ends and largest halfway: at u = 0.5 the straight line is
      // at y = 0.425 and the bump adds 0.8, giving 1.225.
      arc.push_back(lerp(Vec3{-1.6f, 0.8f, -1.2f}, Vec3{2.4f, 0.05f, 2.6f}, u) +
                    Vec3{0, 3.2f * u * (1 - u), 0});
      // At u = 1 the angle has gone full circle, so the last ring point meets the first and the
      // line closes. The centre matches the arc's end in x and z.
      float a = u * 2 * kPi;
      ring.push_back(Vec3{2.4f + 0.45f * std::cos(a), 0.03f, 2.6f + 0.45f * std::sin(a)});
    }
    r.drawPolyline(arc, 0.07f, {1.0f, 1.0f, 1.0f, 0.9f});
    r.drawPolyline(ring, 3.0f, {1.0f, 0.9f, 0.2f}, LineWidthUnit::Pixels);

    // A water jet: droplets on ballistic paths at different ages.
    std::vector<Vec3> pos;
    std::vector<float> sizes;
    std::vector<Color> cols;
    for (uint32_t i = 0; i < 240; ++i) {
      // The hash gives each droplet its own start in the cycle, and fmod restarts it whenever t
      // grows by 2, that is every 120 frames. Ages stay within 0..1.1.
      float age = std::fmod(hash01(i) + t * 0.5f, 1.0f) * 1.1f;
      // Each component hashes a different function of i, so they vary separately, yet a droplet
      // keeps the same velocity in every frame.
      Vec3 v{-2.2f + hash01(i * 3 + 1) * 0.6f, 4.2f + hash01(i * 5 + 2), 0.6f + hash01(i * 7 + 3) * 0.8f};
      Vec3 p = Vec3{1.4f, 0.3f, -2.6f} + Vec3{v.x * age, v.y * age - 4.9f * age * age, v.z * age};
      // Slow droplets end below the floor: with v.y = 4.2 and age 1.1, y is 0.3 + 4.62 - 5.93,
      // about -1. The test comes before the three pushes so that pos, sizes and cols keep matching
      // indices.
      if (p.y < 0) continue;
      pos.push_back(p);
      sizes.push_back(0.10f + 0.12f * hash01(i * 11 + 5));
      cols.push_back({0.55f, 0.8f, 1.0f, 0.75f});
    }
    r.drawParticles(pos, sizes, cols);

    // UI panel.
    UiPainter& ui = r.ui();
    const float W = static_cast<float>(size.width), H = static_cast<float>(size.height);
    ui.rect(24, 24, 430, 190, {0.1f, 0.12f, 0.2f, 0.72f}, 18);
    ui.rectOutline(24, 24, 430, 190, {1, 1, 1, 0.35f}, 18, 2);
    ui.text(48, 40, 44, Color::white(), "Nappy Havoc");
    ui.text(48, 92, 22, {0.85f, 0.9f, 1.0f}, "Red box at +X sits on the right.\nThe sphere has an outline.");
    ui.rect(48, 150, 180, 48, {1.0f, 0.55f, 0.15f}, 24);
    // The anchor point is the button's centre: 48 + 180 / 2 = 138 and 150 + 48 / 2 = 174.
    ui.text(138, 174, 26, Color::white(), "Play!", TextAnchor::MiddleCenter);
    ui.image(gradient, 250, 150, 48, 48);
    ui.imageRadial(stripes, 318, 150, 48, 48, 0.7f);
    ui.circle(410, 174, 24, {1, 1, 1, 0.25f});
    // Same centre and radius as the pale circle before it, which serves as the track behind this
    // partial fill.
    ui.arcFill(410, 174, 24, 0, 0.62f, {0.4f, 0.95f, 0.5f});
    ui.line(48, 138, 430, 138, {1, 1, 1, 0.25f}, 1.5f);
    ui.text(W - 24, H - 20, 18, {0.1f, 0.15f, 0.25f, 0.8f}, "frame " + std::to_string(frame),
            TextAnchor::LowerRight);

    r.endFrame();
    // The save comes after endFrame, when the frame is complete, and before swap, after which the
    // back buffer's contents can no longer be relied on.
    if (opt.frames > 0 && frame >= opt.frames) {
      if (!opt.screenshot.empty() && !r.saveScreenshot(opt.screenshot)) return 1;
      running = false;
    }
    window->swap();
  }
  return 0;
}
