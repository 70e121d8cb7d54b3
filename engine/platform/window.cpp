/*
 * Opens an SDL window with an OpenGL ES context and turns SDL's events into WindowEvents.
 * Window::create() checks for a display, starts video, tries the window with and then without
 * multisampling, checks the context version and only then starts gamepads. Impl owns the SDL
 * handles, so its destructor also cleans up after a create() that fails halfway. pollEvents()
 * hands out injected events first and then whatever translate() accepts, which opens and closes
 * gamepads as their events pass.
 */
#include "engine/platform/window.h"

#include <GLES3/gl3.h>
#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>

#include "engine/core/log.h"
#include "engine/platform/application.h"

namespace engine {

namespace {
#if defined(__SANITIZE_ADDRESS__)
// The GL driver is unloaded when the window goes; the leak checker then
// reports its process-lifetime blocks under an unknown module, where no
// suppression can name them. Keeping every loaded library mapped leaves
// those blocks reachable. Sanitizer builds only.
void pinLoadedLibraries() {
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        // The main program is listed with an empty name and is skipped. RTLD_NOLOAD keeps dlopen
        // to libraries already loaded, and RTLD_NODELETE makes them stay mapped.
        if (info->dlpi_name && *info->dlpi_name)
          dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        // Zero continues the walk; another value would end it.
        return 0;
      },
      nullptr);
}
#else
void pinLoadedLibraries() {}
#endif
}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// SDL's D-Bus connection keeps a block libdbus never frees, even after
// SDL_Quit, and Mesa's software driver keeps a pool past its context (seen
// with multisampling). Every program that opens a window links this file.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\nleak:_dri.so\n"; }
#endif

// Filled step by step in create(), so the handles may still be null on destruction. One may be
// made only after SDL video has started, because the destructor gives that subsystem back
// unconditionally.
struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // True only if the gamepad subsystem started, so the destructor never gives back a reference
  // that was not taken.
  bool controllerSubsystem = false;
  // Keyed by instance id, which the removal event carries too, not by the device index of the
  // added event.
  std::map<SDL_JoystickID, SDL_GameController*> pads;
  std::deque<WindowEvent> injected;

  // Order matters: libraries are pinned while the driver is still loaded, pads close before their
  // subsystem stops, and the context goes before its window.
  ~Impl() {
    pinLoadedLibraries();
    for (auto& [id, pad] : pads) SDL_GameControllerClose(pad);
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (controllerSubsystem) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Only the last SDL user may shut SDL down (audio may still be running);
    // doing so releases SDL's D-Bus connection too.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  // Mouse positions come in window points; the game works in pixels.
  float scale() const {
    // A window 800 points wide with 1600 pixels gives 2, so a mouse at x 100 lands on pixel 200.
    // The widths alone set the factor for both axes, and a width of 0 gives 1 instead of a
    // division by zero.
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    return w > 0 ? static_cast<float>(pw) / w : 1.0f;
  }

  // Returns false for events to be dropped; `out` may then be partly filled and must not be used.
  bool translate(const SDL_Event& ev, WindowEvent* out);
};

namespace {

const char* kHeadlessHint = "; run with --headless, or under scripts/xvfb-run.sh";

// Works from key positions, not from the characters printed on them. The range arithmetic needs
// SDL's codes and KeyCode to run in the same order: C is two past A in both.
KeyCode keyFromScancode(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (sc - SDL_SCANCODE_A));
  // SDL orders the digit row 1..9 then 0.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha1) + (sc - SDL_SCANCODE_1));
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_0:
      return KeyCode::Alpha0;
    case SDL_SCANCODE_LEFT:
      return KeyCode::LeftArrow;
    case SDL_SCANCODE_RIGHT:
      return KeyCode::RightArrow;
    case SDL_SCANCODE_UP:
      return KeyCode::UpArrow;
    case SDL_SCANCODE_DOWN:
      return KeyCode::DownArrow;
    case SDL_SCANCODE_SPACE:
      return KeyCode::Space;
    case SDL_SCANCODE_ESCAPE:
      return KeyCode::Escape;
    case SDL_SCANCODE_RETURN:
    // The keypad's Enter becomes Return too, so the two cannot be told apart later.
    case SDL_SCANCODE_KP_ENTER:
      return KeyCode::Return;
    case SDL_SCANCODE_GRAVE:
      return KeyCode::BackQuote;
    case SDL_SCANCODE_TAB:
      return KeyCode::Tab;
    case SDL_SCANCODE_BACKSPACE:
      return KeyCode::Backspace;
    case SDL_SCANCODE_LSHIFT:
      return KeyCode::LeftShift;
    case SDL_SCANCODE_RSHIFT:
      return KeyCode::RightShift;
    case SDL_SCANCODE_LCTRL:
      return KeyCode::LeftControl;
    case SDL_SCANCODE_RCTRL:
      return KeyCode::RightControl;
    case SDL_SCANCODE_LALT:
      return KeyCode::LeftAlt;
    case SDL_SCANCODE_RALT:
      return KeyCode::RightAlt;
    // None makes translate() drop the event.
    default:
      return KeyCode::None;
  }
}

// The default serves SDL_BUTTON_LEFT and also any button without a case of its own.
MouseButton mouseButton(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_MIDDLE:
      return MouseButton::Middle;
    case SDL_BUTTON_RIGHT:
      return MouseButton::Right;
    case SDL_BUTTON_X1:
      return MouseButton::X1;
    case SDL_BUTTON_X2:
      return MouseButton::X2;
    default:
      return MouseButton::Left;
  }
}

// Face buttons are named by compass point: A, the lower one on an Xbox pad, is South. Unlisted
// buttons become Other and are still reported, whereas unlisted keys are dropped.
GamepadButton padButton(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return GamepadButton::South;
    case SDL_CONTROLLER_BUTTON_B:
      return GamepadButton::East;
    case SDL_CONTROLLER_BUTTON_X:
      return GamepadButton::West;
    case SDL_CONTROLLER_BUTTON_Y:
      return GamepadButton::North;
    case SDL_CONTROLLER_BUTTON_BACK:
      return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return GamepadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START:
      return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return GamepadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return GamepadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return GamepadButton::DpadRight;
    default:
      return GamepadButton::Other;
  }
}

GamepadAxis padAxis(Uint8 a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return GamepadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
      return GamepadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
      return GamepadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      return GamepadAxis::RightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      return GamepadAxis::LeftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      return GamepadAxis::RightTrigger;
    default:
      return GamepadAxis::Other;
  }
}

// Makes one attempt at a window and its context. On failure `impl` holds neither, so create() can
// call it again with other settings.
bool tryCreate(const WindowDesc& desc, int samples, Window::Impl* impl) {
  // The ES profile must be chosen before the window exists, or SDL binds a
  // desktop GL context to it.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);  // outlines
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // Both values are written even for 0 samples, because SDL keeps attributes between attempts and
  // the retry would otherwise ask for multisampling again.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);

  Uint32 flags = SDL_WINDOW_OPENGL;
  if (desc.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (desc.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= desc.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  // The clamp keeps zero, negative and huge sizes from SDL: 0 becomes 64 and 20000 becomes 16384.
  impl->window =
      SDL_CreateWindow(desc.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                       std::clamp(desc.width, 64, 16384), std::clamp(desc.height, 64, 16384), flags);
  if (!impl->window) return false;
  impl->context = SDL_GL_CreateContext(impl->window);
  if (!impl->context) {
    // Without this the second attempt would overwrite the pointer and leak the first window.
    SDL_DestroyWindow(impl->window);
    impl->window = nullptr;
    return false;
  }
  return true;
}

}  // namespace

// Only looks for a non-empty variable and connects to nothing, so a stale DISPLAY passes here and
// fails when video starts. SDL_VIDEODRIVER counts because it can name a driver that needs no
// display server, such as "dummy".
bool displayAvailable() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

std::unique_ptr<Window> Window::create(const WindowDesc& desc, std::string* error) {
  // Reports a failure both to the log and to `error`, which may be null, and yields the null
  // window that create() returns.
  auto fail = [&](const std::string& msg) {
    if (error) *error = msg;
    Log::error(msg);
    return std::unique_ptr<Window>();
  };
  if (!displayAvailable())
    return fail(std::string("no display: DISPLAY and WAYLAND_DISPLAY are unset") + kHeadlessHint);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    return fail(std::string("no display: SDL video failed to start (") + SDL_GetError() + ")" +
                kHeadlessHint);

  // From here on an early return destroys `impl`, which gives back video and whatever was opened.
  // The failure text is built before that, while SDL_GetError() still describes the cause.
  auto impl = std::make_unique<Impl>();
  // Rounds down to 8, 4, 2 or 0: 16 gives 8, 6 gives 4 and 1 gives 0.
  int samples = desc.msaaSamples >= 8 ? 8 : desc.msaaSamples >= 4 ? 4 : desc.msaaSamples >= 2 ? 2 : 0;
  if (!tryCreate(desc, samples, impl.get())) {
    // With 0 samples the retry would repeat the same request, so it is skipped.
    if (samples == 0 || !tryCreate(desc, 0, impl.get())) {
      return fail(std::string("could not open an OpenGL ES 3.0 window (") + SDL_GetError() + ")" +
                  kHeadlessHint);
    }
    Log::warning("window: multisampling refused, drawing without anti-aliasing");
  }
  // glGetString below needs a context that is current on this thread.
  SDL_GL_MakeCurrent(impl->window, impl->context);

  // Mesa hands out 3.2 when asked for 3.0; the renderer keeps to 3.0 calls.
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  // "OpenGL ES 3.2 Mesa" gives 3 and 2 and passes. A desktop GL string lacks the "OpenGL ES"
  // prefix, so fewer than two numbers are read and the context is refused.
  if (!version || std::sscanf(version, "OpenGL ES %d.%d", &major, &minor) != 2 || major < 3) {
    return fail(std::string("the GL context is not OpenGL ES 3.0 or newer (got ") +
                (version ? version : "none") + ")" + kHeadlessHint);
  }
  if (SDL_GL_SetSwapInterval(desc.vsync ? 1 : 0) != 0 && desc.vsync)
    Log::warning(std::string("window: vsync refused (") + SDL_GetError() + ")");

  // Gamepads are optional: if they fail to start, the window still opens.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {
    impl->controllerSubsystem = true;
  } else {
    Log::warning(std::string("window: gamepads unavailable (") + SDL_GetError() + ")");
  }
  Log::info(std::string("window: ") + version);
  std::unique_ptr<Window> window(new Window(std::move(impl)));
  // The sleep setting may have been changed before this window existed, and the change hook tells
  // only of later changes, so the stored value is applied now.
  window->setScreenSaverAllowed(Application::sleepTimeout() == SleepTimeout::SystemSetting);
  return window;
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr can delete Impl only where the type is complete.
Window::~Window() = default;

bool Window::Impl::translate(const SDL_Event& ev, WindowEvent* out) {
  using T = WindowEvent::Type;
  WindowEvent& e = *out;
  switch (ev.type) {
    case SDL_QUIT:
      e.type = T::Quit;
      return true;
    case SDL_WINDOWEVENT:
      switch (ev.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
          e.type = T::Resized;
          // Asks for the size in pixels, since the event itself carries window points.
          SDL_GL_GetDrawableSize(window, &e.width, &e.height);
          return true;
        }
        case SDL_WINDOWEVENT_FOCUS_LOST:
          e.type = T::FocusLost;
          return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          e.type = T::FocusGained;
          return true;
        // Closing the window ends the run as a quit does, whether or not SDL
        // follows it with its own quit event.
        case SDL_WINDOWEVENT_CLOSE:
          e.type = T::Quit;
          return true;
        default:
          return false;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      e.type = ev.type == SDL_KEYDOWN ? T::KeyDown : T::KeyUp;
      e.key = keyFromScancode(ev.key.keysym.scancode);
      e.repeat = ev.key.repeat != 0;
      // A key without a KeyCode is dropped. A held key arrives as further KeyDown events with
      // `repeat` set.
      return e.key != KeyCode::None;
    case SDL_TEXTINPUT:
      e.type = T::TextInput;
      // Holds the typed text as UTF-8, after layout and modifiers, while KeyDown names only a key
      // position.
      e.text = ev.text.text;
      return true;
    case SDL_MOUSEMOTION: {
      // Touches also arrive as mouse events; the finger events carry them.
      if (ev.motion.which == SDL_TOUCH_MOUSEID) return false;
      float s = scale();
      e.type = T::MouseMove;
      e.x = ev.motion.x * s;
      e.y = ev.motion.y * s;
      e.dx = ev.motion.xrel * s;
      e.dy = ev.motion.yrel * s;
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (ev.button.which == SDL_TOUCH_MOUSEID) return false;
      float s = scale();
      e.type = ev.type == SDL_MOUSEBUTTONDOWN ? T::MouseDown : T::MouseUp;
      e.button = mouseButton(ev.button.button);
      e.x = ev.button.x * s;
      e.y = ev.button.y * s;
      return true;
    }
    case SDL_MOUSEWHEEL: {
      if (ev.wheel.which == SDL_TOUCH_MOUSEID) return false;
      // A flipped ("natural") wheel reports opposite signs, which this undoes: a flipped preciseY
      // of -1 gives dy 1.
      float flip = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
      e.type = T::MouseWheel;
      e.dx = ev.wheel.preciseX * flip;
      e.dy = ev.wheel.preciseY * flip;
      return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
      e.type = ev.type == SDL_FINGERDOWN ? T::FingerDown
               : ev.type == SDL_FINGERUP ? T::FingerUp
                                         : T::FingerMove;
      e.fingerId = static_cast<int64_t>(ev.tfinger.fingerId);
      // SDL gives finger positions and movements as fractions of the window, and they are passed
      // on without scale(): the middle is 0.5, not a pixel.
      e.x = ev.tfinger.x;
      e.y = ev.tfinger.y;
      e.dx = ev.tfinger.dx;
      e.dy = ev.tfinger.dy;
      return true;
    case SDL_CONTROLLERDEVICEADDED: {
      // The event holds a device index; later events use the instance id.
      SDL_GameController* pad = SDL_GameControllerOpen(ev.cdevice.which);
      if (!pad) {
        Log::warning(std::string("window: gamepad could not be opened (") + SDL_GetError() + ")");
        return false;
      }
      SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
      // SDL counts opens of the same pad, so closing here gives back only the extra one and the
      // stored handle stays valid.
      if (pads.count(id)) {
        SDL_GameControllerClose(pad);  // already open: SDL reports pads present at start twice
        return false;
      }
      pads[id] = pad;
      e.type = T::GamepadAdded;
      e.gamepadId = id;
      const char* name = SDL_GameControllerName(pad);
      Log::info(std::string("window: gamepad connected: ") + (name ? name : "unnamed"));
      return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
      // Here `which` is the instance id. A pad that was never opened has no entry, so its removal
      // is not reported.
      auto it = pads.find(ev.cdevice.which);
      if (it == pads.end()) return false;
      SDL_GameControllerClose(it->second);
      pads.erase(it);
      e.type = T::GamepadRemoved;
      e.gamepadId = ev.cdevice.which;
      return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      e.type = ev.type == SDL_CONTROLLERBUTTONDOWN ? T::GamepadButtonDown : T::GamepadButtonUp;
      // The id is not looked up in `pads`; the caller matches it with the one from GamepadAdded.
      e.gamepadId = ev.cbutton.which;
      e.gamepadButton = padButton(ev.cbutton.button);
      return true;
    case SDL_CONTROLLERAXISMOTION:
      e.type = T::GamepadAxisMoved;
      e.gamepadId = ev.caxis.which;
      e.gamepadAxis = padAxis(ev.caxis.axis);
      // SDL's range is -32768 to 32767, so full negative travel gives slightly less than -1 and
      // needs the clamp. No dead zone is applied.
      e.axisValue = std::clamp(ev.caxis.value / 32767.0f, -1.0f, 1.0f);
      return true;
    default:
      return false;
  }
}

// Appends to `out` without clearing it. A null `out` returns before either queue is touched, so
// the events wait for the next call.
void Window::pollEvents(std::vector<WindowEvent>* out) {
  if (!out) return;
  while (!impl_->injected.empty()) {
    out->push_back(std::move(impl_->injected.front()));
    impl_->injected.pop_front();
  }
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    // Made anew for each SDL event, because translate() sets only the fields its type uses and old
    // values would otherwise carry over.
    WindowEvent e;
    if (impl_->translate(ev, &e)) out->push_back(std::move(e));
  }
}

// Skips translate(), so mouse positions must already be in pixels, and an injected GamepadAdded
// opens no pad.
void Window::injectEvent(const WindowEvent& e) { impl_->injected.push_back(e); }

// With vsync on, this may wait for the display's refresh.
void Window::swap() { SDL_GL_SwapWindow(impl_->window); }

WindowSize Window::size() const {
  WindowSize s;
  SDL_GL_GetDrawableSize(impl_->window, &s.width, &s.height);
  return s;
}

float Window::pixelsPerPoint() const { return impl_->scale(); }

// Only a failure to switch on is logged.
void Window::setRelativeMouse(bool on) {
  if (SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) != 0 && on)
    Log::warning(std::string("window: relative mouse mode refused (") + SDL_GetError() + ")");
}

void Window::showCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void Window::setScreenSaverAllowed(bool allowed) {
  if (allowed)
    SDL_EnableScreenSaver();
  else
    SDL_DisableScreenSaver();
}
bool Window::screenSaverAllowed() const { return SDL_IsScreenSaverEnabled() == SDL_TRUE; }

void Window::setTitle(const std::string& title) { SDL_SetWindowTitle(impl_->window, title.c_str()); }

// Acts on the GL context current on the calling thread, which create() made this window's.
void Window::setVsync(bool on) { SDL_GL_SetSwapInterval(on ? 1 : 0); }

// While on, SDL sends the text events that translate() turns into TextInput; key events keep
// arriving beside them.
void Window::setTextInput(bool on) {
  if (on) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
  }
}

std::string Window::glVersion() const {
  const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // A std::string cannot be built from null, which glGetString returns on failure.
  return v ? v : "";
}

}  // namespace engine
