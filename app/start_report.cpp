/*
 * Collects the time and resident memory at named start-up steps, then prints them to stderr once
 * with the first frame's own figures. Times count from a point that noteMainStart() sets, so it
 * has to run before the first step is noted. Steps gather in a fixed table until the report, which
 * closes it. Table and flags are plain statics without a lock, so calls belong on one thread.
 */
#include "app/start_report.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace app {
namespace {

// Set on first use: without noteMainStart() the count would begin at the first step noted.
std::chrono::steady_clock::time_point& mainStart() {
  static std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now();
  return t;
}

struct Phase {
  // Only the pointer is kept, so the text must live until the report, as a literal does.
  const char* name;
  long long us;
  long long rssKb;  // resident memory then, -1 where the system does not say
};
// Steps of a start, in the order they happen; a few at most.
Phase phases[8];
int phaseCount = 0;
bool reported = false;

// Resident set now, in KiB, from /proc (Linux); -1 elsewhere.
long long residentKb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long long pages = 0, resident = -1;
  if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = -1;
  std::fclose(f);
  // statm counts pages: with 4096-byte pages, 1000 resident pages give 4000 KiB.
  const long pageKb = sysconf(_SC_PAGESIZE) / 1024;
  return resident < 0 ? -1 : resident * pageKb;
}

long long sinceMain() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now() - mainStart()).count();
}

}  // namespace

void noteMainStart() { mainStart() = std::chrono::steady_clock::now(); }

void noteStartPhase(const char* name) {
  if (reported) return;
  for (int i = 0; i < phaseCount; ++i)
    if (std::strcmp(phases[i].name, name) == 0) return;
  // With all 8 places taken, a further name is dropped silently.
  if (phaseCount < static_cast<int>(sizeof phases / sizeof phases[0]))
    phases[phaseCount++] = {name, sinceMain(), residentKb()};
}

void reportFirstFrame(bool on) {
  if (!on || reported) return;
  reported = true;
  using namespace std::chrono;
  const auto unixUs = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  // Read once, so that main_us and the time under present agree.
  const long long mainUs = sinceMain();
  std::fprintf(stderr, "FIRST_FRAME unix_us=%lld main_us=%lld\n", static_cast<long long>(unixUs), mainUs);
  std::fprintf(stderr, "START_PHASES");
  for (int i = 0; i < phaseCount; ++i) std::fprintf(stderr, " %s=%lld", phases[i].name, phases[i].us);
  std::fprintf(stderr, " present=%lld\n", mainUs);
  std::fprintf(stderr, "START_RSS_KB");
  for (int i = 0; i < phaseCount; ++i) std::fprintf(stderr, " %s=%lld", phases[i].name, phases[i].rssKb);
  std::fprintf(stderr, " present=%lld\n", residentKb());
  std::fflush(stderr);
}

}  // namespace app
