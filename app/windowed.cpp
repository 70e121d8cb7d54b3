/*
 * Runs the game in a window: opens window and renderer, ties them to a Session, then loops over
 * events, frame and swap until the session is finished. Events pass from the window to the hooks,
 * the console line, the UI and last the game's input, and an earlier stage can keep one from the
 * later ones. Drawing happens inside Session::frame, because the render system is registered with
 * the World; screenshots and the swap therefore follow it. Callbacks registered with engine-wide
 * objects capture locals of runWindowed, so they are taken down before it returns.
 */
#include "app/windowed.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/console_line.h"
#include "app/modes.h"
#include "app/render_stats.h"
#include "app/session.h"
#include "app/start_report.h"
#include "engine/core/console.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/application.h"
#include "engine/platform/window.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"
#include "game/core/PrefsKeys.h"

namespace app {

WindowHooks& windowHooks() {
  static WindowHooks hooks;
  return hooks;
}

namespace {

// Long frames (a breakpoint, a dragged window) would make the game jump.
constexpr float kMaxFrameSeconds = 0.1f;

// A variable that is set but empty counts as no display.
bool hasDisplay() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"})
    if (const char* v = std::getenv(var); v && *v) return true;
  return false;
}

// Passes one window event to the input system. Types without a case, such as FocusGained, are
// ignored here; the loop in runWindowed deals with those it needs before calling this.
void feedInput(const engine::WindowEvent& e) {
  using T = engine::WindowEvent::Type;
  engine::InputSystem& input = engine::InputSystem::instance();
  engine::KeyboardMouseSource& km = input.keyboardMouse();
  switch (e.type) {
    case T::KeyDown:
      km.keyDown(e.key);
      break;
    case T::KeyUp:
      km.keyUp(e.key);
      break;
    case T::MouseMove:
      km.mouseMoved({e.x, e.y}, {e.dx, e.dy});
      break;
    case T::MouseDown:
    case T::MouseUp:
      km.mouseButton(e.button, e.type == T::MouseDown);
      break;
    case T::FocusLost:
      input.focusLost();
      break;
    case T::Resized:
      input.setScreenSize(e.width, e.height);
      break;
    default:
      break;
  }
}

}  // namespace

int runWindowed(const Options& options) {
  std::string error;
  // A bad script or path is refused before a window opens.
  Session session;
  if (int code = session.readInputs(options, &error); code != kExitOk) {
    std::fprintf(stderr, "nappy-havoc: %s\n", error.c_str());
    return code;
  }
  if (!hasDisplay()) {
    std::fprintf(stderr,
                 "nappy-havoc: no display found (DISPLAY and WAYLAND_DISPLAY are not set): "
                 "run with --headless, or start it from a desktop session\n");
    return kExitFailure;
  }
  engine::WindowDesc desc;  // "Nappy Havoc", 1280x720, resizable
  // Screenshot runs are checked by tests: no waiting on a display refresh.
  desc.vsync = options.screenshots.empty();
  // The renderer multisamples the scene itself, as the settings store says:
  // the window's own samples would also cover the UI and cannot change.
  desc.msaaSamples = 0;
  std::unique_ptr<engine::Window> window = engine::Window::create(desc, &error);
  if (!window) {
    std::fprintf(stderr, "nappy-havoc: %s\n", error.c_str());
    return kExitFailure;
  }
  noteStartPhase("window");
  std::unique_ptr<engine::Renderer> renderer = engine::Renderer::create(*window, &error);
  if (!renderer) {
    std::fprintf(stderr, "nappy-havoc: %s: run with --headless\n", error.c_str());
    return kExitFailure;
  }
  noteStartPhase("renderer");
  WindowHooks& hooks = windowHooks();
  // Runs before session.start(), so what the hook loads is ready when the first scene is.
  if (hooks.onWindowCreated) hooks.onWindowCreated(*window, *renderer);

  engine::RenderSystem renderSystem(*window, *renderer);
  engine::UiSystem& ui = engine::UiSystem::instance();
  ConsoleLine consoleLine(options.console, [&window](bool on) { window->setTextInput(on); });
  // The hook paints after the UI system, so its drawing lands on top where the two overlap.
  renderSystem.drawUi = [&hooks, &ui](engine::UiPainter& p, engine::Vec2 s) {
    ui.draw(p, s);
    if (hooks.drawUi) hooks.drawUi(p, s);
  };
  // One switch for every screen rect in the trace: the console's `rects on`.
  renderSystem.traceRects = [&ui] { return ui.recordRects(); };
  renderSystem.drawOverlay = [&consoleLine](engine::UiPainter& p, engine::Vec2 s) { consoleLine.draw(p, s); };

  session.screenshotWriter = [&renderer](const std::string& file, std::string* why) {
    if (renderer->saveScreenshot(file)) return true;
    *why = "the PNG could not be written (check the folder exists and is writable)";
    return false;
  };
  RenderStats renderStats(*renderer);
  // `screenshot FILE` from the console or a script: written once the frame is drawn.
  std::vector<std::string> pendingShots;
  // Registered before session.start(), which already applies the script's frame 0. The command
  // only queues the name and reports success at once; a failed write shows up later, in the log
  // and in the exit code.
  engine::console().registerCommand("screenshot", "screenshot FILE",
                                    [&pendingShots](const engine::Console::Args& a) -> engine::CommandResult {
                                      if (a.size() != 1 || a[0].empty())
                                        return engine::CommandResult::fail("expected one file name");
                                      pendingShots.push_back(a[0]);
                                      return "screenshot " + a[0] + " after this frame";
                                    });
  // Copies the whole pointer and sleep state on each call, whichever part changed. It is in place
  // before start() loads the first scene. The screen saver is allowed only while the sleep timeout
  // is the system's own.
  engine::Application::setChangeHook([&window, &ui] {
    window->setRelativeMouse(engine::Application::pointerLocked());
    window->showCursor(engine::Application::pointerVisible());
    ui.setPointerLocked(engine::Application::pointerLocked());
    window->setScreenSaverAllowed(engine::Application::sleepTimeout() == engine::SleepTimeout::SystemSetting);
  });

  int code = session.start(options, &error);
  // Noted before the code is checked, so a failed start marks the step as well.
  noteStartPhase("scene");
  if (code != kExitOk) {
    std::fprintf(stderr, "nappy-havoc: %s\n", error.c_str());
  } else {
    // The store is open now: the quality the player chose.
    const game::PrefsKeys::RenderQuality quality = game::PrefsKeys::StoredRenderQuality();
    // The renderer had to exist before the store was opened, so its sample count is set
    // afterwards.
    renderer->setMultisampling(quality.msaaSamples);
    renderSystem.shadowMapSize = quality.shadowMapSize;
    // From here on the World tick in session.frame() draws the scene too.
    engine::World::get().addSystem(&renderSystem);
    // The size the window really got, which may differ from the one asked for. Input and UI are
    // told now, since they otherwise learn it only from a Resized event.
    const engine::WindowSize size = window->size();
    engine::InputSystem::instance().setScreenSize(size.width, size.height);
    ui.setScreenSize({static_cast<float>(size.width), static_cast<float>(size.height)});

    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    std::vector<engine::WindowEvent> events;
    bool firstFrame = true;
    while (!session.finished()) {
      events.clear();
      window->pollEvents(&events);
      for (const engine::WindowEvent& e : events) {
        // Only sets a flag: the rest of this batch is still handled, and the check after the loop
        // ends the run.
        if (e.type == engine::WindowEvent::Type::Quit) session.requestQuit();
        if (e.type == engine::WindowEvent::Type::FocusLost ||
            e.type == engine::WindowEvent::Type::FocusGained)
          session.windowFocusChanged(e.type == engine::WindowEvent::Type::FocusGained);
        // Comes before the console line, so the hook also sees events that the console then keeps.
        if (hooks.onEvent) hooks.onEvent(e);
        if (consoleLine.handle(e)) continue;
        if (e.type == engine::WindowEvent::Type::Resized)
          ui.setScreenSize({static_cast<float>(e.width), static_cast<float>(e.height)});
        // A press the UI took (a button, the stick) is not also the game's click.
        const bool tookByUi = ui.handleEvent(e);
        // Only the press is held back. A release still reaches the game, so a button pressed in
        // the scene and let go over the UI does not stay down.
        if (!(tookByUi && e.type == engine::WindowEvent::Type::MouseDown)) feedInput(e);
      }
      // Checked again so that a quit in this batch does not run one more frame.
      if (session.finished()) break;

      // The first frame has no earlier one to measure from, so it takes options.frameTime. Later
      // ones use the time since the previous pass unless --frame-time was given.
      Clock::time_point now = Clock::now();
      // A given --frame-time makes a windowed run step like a headless one.
      float dt = firstFrame || options.frameTimeGiven ? options.frameTime
                                                      : std::chrono::duration<float>(now - last).count();
      firstFrame = false;
      last = now;
      // A stall of 0.25 s advances the game by 0.1 s. The limit holds for a given --frame-time as
      // well.
      session.frame(std::min(std::max(dt, 0.0f), kMaxFrameSeconds));
      noteStartPhase("frame");

      // After the frame is drawn and before the swap, while the picture is still the renderer's
      // current one.
      for (const std::string& file : pendingShots) {
        if (renderer->saveScreenshot(file))
          engine::Trace::record("screenshot", {{"file", file}});
        else {
          engine::Log::error("Screenshot '" + file +
                             "' not written: check the folder exists and is writable");
          // The run goes on, but finish() will return kExitFailure.
          session.noteWriteFailed();
        }
      }
      pendingShots.clear();
      window->swap();
      // After the swap, so the figure includes handing the frame to the display.
      reportFirstFrame(options.reportStart);
      renderStats.frameDone();

      // The deadline counts from `now`, taken before the frame's work, so that work is part of the
      // interval. At 50 fps it is 20 ms: a frame that took 12 ms sleeps about 8, and one that took
      // 25 does not wait. Zero or less means no cap here.
      if (int fps = engine::Application::targetFrameRate(); fps > 0) {
        auto due =
            now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps));
        std::this_thread::sleep_until(due);
      }
    }
    // Reached only after a successful start; its result replaces kExitOk as the exit code.
    code = session.finish();
  }
  // A failed start passes through here too. The system, the command and the change hook all refer
  // to locals of this function and would dangle if left registered after the return.
  engine::World::get().removeSystem(&renderSystem);
  engine::console().unregisterCommand("screenshot");
  engine::Application::setChangeHook(nullptr);
  return code;
}

}  // namespace app
