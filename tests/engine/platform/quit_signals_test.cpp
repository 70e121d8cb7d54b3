// The quit signals: the first only asks (the run then ends through its normal
// shutdown), a second ends the process at once by that signal, and SDL, once
// started, leaves them to us instead of turning them into its own quit event.
// Each case runs in a forked child, since handlers are for the whole process.

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "engine/platform/quit_signals.h"

namespace engine {
namespace {

struct ChildEnd {
  int reported = -1;  // the last value the child reported, -1 for none
  int status = 0;
};

// The child installs the handlers and runs `body`, which reports over the
// pipe with `report(value)`; it then exits 0.
template <typename Body>
ChildEnd inChild(Body body) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    if (!QuitSignals::install()) _exit(10);
    auto report = [fd = fds[1]](int value) {
      if (::write(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) _exit(11);
    };
    body(report);
    _exit(0);
  }
  ::close(fds[1]);
  ChildEnd end;
  for (int v = 0; ::read(fds[0], &v, sizeof v) == static_cast<ssize_t>(sizeof v);) end.reported = v;
  ::close(fds[0]);
  ::waitpid(pid, &end.status, 0);
  return end;
}

TEST(QuitSignals, TheFirstSignalOnlyAsksAndASecondEndsTheProcessByItself) {
  const std::pair<int, int> cases[] = {
      {SIGTERM, SIGTERM}, {SIGINT, SIGINT}, {SIGHUP, SIGHUP}, {SIGTERM, SIGINT}, {SIGINT, SIGHUP}};
  for (auto [first, second] : cases) {
    SCOPED_TRACE(std::string(QuitSignals::name(first)) + " then " + QuitSignals::name(second));
    ChildEnd end = inChild([first = first, second = second](auto report) {
      ::raise(first);
      report(QuitSignals::received());
      ::raise(second);
      report(-5);  // never: the second signal ends the process
    });
    EXPECT_EQ(end.reported, first) << "the first signal is noted, and the process lives on";
    ASSERT_TRUE(WIFSIGNALED(end.status)) << "status " << end.status;
    EXPECT_EQ(WTERMSIG(end.status), second);
  }
}

TEST(QuitSignals, OneSignalIsNotedAndTheProcessGoesOn) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    ChildEnd end = inChild([sig](auto report) {
      report(QuitSignals::received());
      ::raise(sig);
      report(QuitSignals::received());
    });
    ASSERT_TRUE(WIFEXITED(end.status)) << QuitSignals::name(sig);
    EXPECT_EQ(WEXITSTATUS(end.status), 0);
    EXPECT_EQ(end.reported, sig) << QuitSignals::name(sig);
  }
}

TEST(QuitSignals, SdlStartedLaterLeavesTheSignalsToUs) {
  ChildEnd end = inChild([](auto report) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return report(-3);
    ::raise(SIGINT);
    SDL_PumpEvents();
    const bool sdlQuit = SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    report(sdlQuit ? -4 : QuitSignals::received());
  });
  ASSERT_TRUE(WIFEXITED(end.status));
  EXPECT_EQ(end.reported, SIGINT) << "-3: SDL did not start; -4: SDL took the signal";
}

}  // namespace
}  // namespace engine
