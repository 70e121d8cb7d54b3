#include "engine/platform/quit_signals.h"

#include <signal.h>

#include <csignal>

namespace engine {
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t gReceived = 0;

extern "C" void onQuitSignal(int sig) {
  if (gReceived != 0) {
    // Asked twice: stop at once with the signal's own exit status. The
    // signal is blocked while this handler runs, so it is delivered with the
    // default action as soon as the handler returns. Both calls are
    // async-signal-safe.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
    return;
  }
  gReceived = sig;
}

}  // namespace

bool QuitSignals::install() {
  struct sigaction sa {};
  sa.sa_handler = onQuitSignal;
  // One handler at a time, so "asked twice" is never missed between two of them.
  sigemptyset(&sa.sa_mask);
  for (int s : kQuitSignals) sigaddset(&sa.sa_mask, s);
  // Restarted calls: a read or write under way is not cut short by the first
  // signal; the loop sees the flag at the next frame.
  sa.sa_flags = SA_RESTART;
  for (int s : kQuitSignals)
    if (sigaction(s, &sa, nullptr) != 0) return false;
  return true;
}

int QuitSignals::received() { return gReceived; }

const char* QuitSignals::name(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "another signal";
  }
}

void QuitSignals::resetForTests() { gReceived = 0; }

}  // namespace engine
