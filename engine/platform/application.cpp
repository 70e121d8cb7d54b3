/*
 * Holds the process-wide application settings in one State and decides which web addresses may be
 * opened. The sleep and pointer setters compare, store and then run the change hook, so a listener
 * hears only of real changes and can read the new value back through the getters. OpenURL passes
 * an address through refusal() and then to the replacement opener, the headless log or xdg-open,
 * in that order. No lock guards the state, so calls from several threads need their own ordering.
 */
#include "engine/platform/application.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/trace.h"

#ifndef NH_VERSION
#define NH_VERSION "0.0.0"
#endif

namespace engine {
namespace {
// These defaults are also what resetForTests() brings back, hook and opener included, because it
// assigns a fresh State.
struct State {
  bool quit = false;
  SleepTimeout sleep = SleepTimeout::SystemSetting;
  bool pointerLocked = false;
  bool pointerVisible = true;
  int targetFrameRate = -1;
  bool headless = false;
  bool focused = true;
  // Lets a caller compare with the count it saw last: a loss and regain between two looks leaves
  // `focused` true but this one higher.
  uint32_t focusLosses = 0;
  std::function<void()> changeHook;
  std::function<bool(const std::string&)> opener;
};
// Built on first use, so a caller running during static initialisation still finds it ready.
State& st() {
  static State s;
  return s;
}
// Runs after the new value is stored. Calling an empty std::function would throw, hence the test.
void changed() {
  if (st().changeHook) st().changeHook();
}

constexpr size_t kMaxUrlLength = 2048;  // longer addresses are not ours to open

// Lower-cases only `s`, so `prefix` must already be lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Why `url` is refused, or "" when it may be opened.
std::string refusal(std::string_view url) {
  if (url.empty()) return "the address is empty";
  if (url.size() > kMaxUrlLength)
    return "the address is longer than " + std::to_string(kMaxUrlLength) + " characters";
  if (!startsWithNoCase(url, "https://")) return "only https:// addresses are opened";
  // With a signed char, UTF-8 bytes from 0x80 up would be negative and fall under c <= 0x20;
  // unsigned, they pass.
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f || c == '"' || c == '\\' || c == '<' || c == '>' || c == '`')
      return "the address holds a space, quote or control character (percent-encode it)";
  std::string_view rest = url.substr(8);
  size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  // Only the authority is searched, so an '@' in the path or query is allowed.
  if (authority.find('@') != std::string_view::npos) return "the address carries a user name";
  if (authority.empty() || authority.front() == ':' || authority.front() == '.')
    return "the address has no host";
  return "";
}

// The desktop's opener, started directly with the address as its one
// argument: no shell ever sees the address. The child is reaped by a
// detached waiter so that no zombie is left behind.
bool spawnOpener(const std::string& url, std::string* error) {
  const char* program = "xdg-open";
  std::string arg0 = program;
  std::string arg1 = url;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  // Returns the error number itself instead of setting errno. Zero means only that the child
  // started; its exit status is not passed on.
  int rc = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
  if (rc != 0) {
    *error = std::string("could not start xdg-open: ") + std::strerror(rc);
    return false;
  }
  // `pid` is captured by value because this call returns before the child ends.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}
}  // namespace

bool Application::isOpenableUrl(std::string_view url) { return refusal(url).empty(); }

bool Application::OpenURL(std::string_view url) {
  std::string why = refusal(url);
  std::string shown(url.substr(0, 200));
  if (!why.empty()) {
    Log::warning("OpenURL refused '" + shown + "': " + why + ".");
    return false;
  }
  std::string u(url);
  // Comes before the headless test, so a replacement opener also sees the calls of a headless run.
  if (st().opener) return st().opener(u);
  if (st().headless) {
    Log::info("OpenURL (headless, not opened): " + shown);
    return true;
  }
  std::string error;
  if (!spawnOpener(u, &error)) {
    Log::warning("OpenURL could not open '" + shown + "': " + error + " (is xdg-open on the PATH?)");
    return false;
  }
  Log::info("OpenURL: " + shown);
  return true;
}

void Application::Quit() {
  if (!st().quit) Log::info("Application quit requested.");
  st().quit = true;
}
bool Application::quitRequested() { return st().quit; }

const char* Application::version() { return NH_VERSION; }

void Application::setSleepTimeout(SleepTimeout t) {
  if (st().sleep == t) return;
  st().sleep = t;
  Trace::record("screenSleep",
                {{"timeout", std::string(t == SleepTimeout::NeverSleep ? "never" : "system")}});
  changed();
}
SleepTimeout Application::sleepTimeout() { return st().sleep; }

void Application::setPointerLocked(bool locked) {
  if (st().pointerLocked == locked) return;
  st().pointerLocked = locked;
  changed();
}
bool Application::pointerLocked() { return st().pointerLocked; }

void Application::setPointerVisible(bool visible) {
  if (st().pointerVisible == visible) return;
  st().pointerVisible = visible;
  changed();
}
bool Application::pointerVisible() { return st().pointerVisible; }

// Stores 1 to 1000, or -1: 5000 becomes 1000 and 0 becomes -1. The change hook is not run.
void Application::setTargetFrameRate(int fps) {
  // 0 and below mean "no target" (vsync decides); above 1000 is a typo.
  st().targetFrameRate = fps > 0 ? std::min(fps, 1000) : -1;
}
int Application::targetFrameRate() { return st().targetFrameRate; }

void Application::setHeadless(bool headless) { st().headless = headless; }

void Application::setFocused(bool focused) {
  if (st().focused && !focused) ++st().focusLosses;
  st().focused = focused;
}
bool Application::focused() { return st().focused; }
uint32_t Application::focusLosses() { return st().focusLosses; }
bool Application::headless() { return st().headless; }

// Does not run the new hook, so settings changed earlier have to be read through the getters.
void Application::setChangeHook(std::function<void()> hook) { st().changeHook = std::move(hook); }
void Application::setUrlOpenerForTests(std::function<bool(const std::string&)> opener) {
  st().opener = std::move(opener);
}
void Application::resetForTests() { st() = State(); }

}  // namespace engine
