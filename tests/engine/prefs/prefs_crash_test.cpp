// A process killed in the middle of saving must leave a settings file that
// loads whole: every key from one flush, that flush no older than the last one
// reported as done. A forked child saves in a loop and tells the parent over a
// pipe after each flush; the parent kills it with SIGKILL after a seeded
// number of reports, so the kill lands wherever the child happens to be in its
// next write, without the test depending on timing.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/prefs_store.h"

namespace fs = std::filesystem;
using engine::PrefsStore;
using engine::PrefsType;

namespace {

// Enough keys that a file written in place would be caught half-written.
constexpr int kSlots = 48;

std::string slotKey(int i) { return "Slot" + std::to_string(i); }

// Every value a flush of step `s` holds; the parent checks each against it.
void writeStep(PrefsStore& store, int32_t s) {
  store.setInt("Step", s);
  store.setInt("Negative", -s);
  store.setFloat("Half", static_cast<float>(s) * 0.5f);
  store.setFloat("Quarter", static_cast<float>(s) + 0.25f);
  // Changes type every step: a mix of two flushes would show here too.
  if (s % 2 == 0) {
    store.setInt("Flip", s);
  } else {
    store.setFloat("Flip", static_cast<float>(s) + 0.5f);
  }
  for (int i = 0; i < kSlots; ++i) store.setInt(slotKey(i), s * 100 + i);
}

// Empty when the store holds exactly the values of step `s`, else what differs.
std::string differsFromStep(const PrefsStore& store, int32_t s) {
  std::string out;
  auto check = [&](bool ok, const std::string& key) {
    if (!ok) out += " " + key;
  };
  check(store.getInt("Negative", 1) == -s, "Negative");
  check(store.getFloat("Half", -1.0f) == static_cast<float>(s) * 0.5f, "Half");
  check(store.getFloat("Quarter", -1.0f) == static_cast<float>(s) + 0.25f, "Quarter");
  if (s % 2 == 0) {
    check(store.typeOf("Flip") == PrefsType::Int && store.getInt("Flip", -1) == s, "Flip");
  } else {
    check(store.typeOf("Flip") == PrefsType::Float &&
              store.getFloat("Flip", -1.0f) == static_cast<float>(s) + 0.5f,
          "Flip");
  }
  for (int i = 0; i < kSlots; ++i) check(store.getInt(slotKey(i), -1) == s * 100 + i, slotKey(i));
  check(store.keys().size() == static_cast<size_t>(5 + kSlots), "(key count)");
  return out;
}

// The child: no gtest, no return to the caller. Carries on from whatever step
// the file holds, so steps keep rising across kills.
[[noreturn]] void saveUntilKilled(const fs::path& dir, int reportFd) {
  PrefsStore store;
  if (!store.open(dir) || store.lastLoad().unreadable || store.lastLoad().droppedEntries != 0) _exit(2);
  int32_t step = store.getInt("Step", 0);
  for (;;) {
    ++step;
    writeStep(store, step);
    if (!store.flush()) _exit(3);
    ssize_t n;
    do {
      n = ::write(reportFd, &step, sizeof step);
    } while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(sizeof step)) _exit(4);
  }
}

// Reads one report; false at end of file (the child is gone).
bool readReport(int fd, int32_t& step) {
  size_t got = 0;
  auto* p = reinterpret_cast<char*>(&step);
  while (got < sizeof step) {
    ssize_t n = ::read(fd, p + got, sizeof step - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

class PrefsCrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::path(::testing::TempDir()) / "nh-prefs-crash-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root = templ;
    engine::Log::setQuiet(true);
  }
  void TearDown() override {
    engine::Log::setQuiet(false);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  fs::path root;
};

TEST_F(PrefsCrashTest, KillDuringSavesNeverLosesAFlushOrMixesTwo) {
  constexpr int kRounds = 300;
  std::mt19937 rng(20240611u);
  // Mostly a few reports, so most kills land early in a child's life, and
  // sometimes none, so some land while the child is still opening the file.
  std::uniform_int_distribution<int> reportsBeforeKill(0, 4);

  int32_t onDisk = 0;  // the step the file held after the previous round
  int childFailures = 0;
  for (int round = 0; round < kRounds; ++round) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0) << "fork failed";
    if (pid == 0) {
      ::close(fds[0]);
      saveUntilKilled(root, fds[1]);
    }
    ::close(fds[1]);

    const int wanted = reportsBeforeKill(rng);
    int32_t reported = onDisk;
    int32_t step = 0;
    for (int i = 0; i < wanted && readReport(fds[0], step); ++i) reported = step;
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // Reports written before the kill still sit in the pipe; they count.
    while (readReport(fds[0], step)) reported = step;
    ::close(fds[0]);
    if (!WIFSIGNALED(status)) {
      ++childFailures;
      ADD_FAILURE() << "round " << round << ": the child stopped by itself, exit code "
                    << (WIFEXITED(status) ? WEXITSTATUS(status) : -1)
                    << " (2 load, 3 flush: the killed child's lock outlived it, 4 pipe)";
      if (childFailures > 3) return;
    }

    PrefsStore store;
    ASSERT_TRUE(store.open(root));
    ASSERT_FALSE(store.isReadOnly()) << "round " << round << ": a killed writer still holds the folder";
    const auto& load = store.lastLoad();
    ASSERT_FALSE(load.unreadable) << "round " << round << ": the file was left unreadable";
    ASSERT_EQ(load.droppedEntries, 0) << "round " << round;
    ASSERT_TRUE(load.asidePath.empty()) << "round " << round << ": " << load.asidePath;

    if (reported == 0 && !load.fileFound) continue;  // killed before the very first flush
    ASSERT_TRUE(load.fileFound) << "round " << round << ": step " << reported << " was reported but no file";
    const int32_t loaded = store.getInt("Step", -1);
    // At most one flush can have finished without being reported.
    ASSERT_GE(loaded, reported) << "round " << round << ": a reported flush was lost";
    ASSERT_LE(loaded, reported + 1) << "round " << round << ": a step that was never written";
    ASSERT_EQ(differsFromStep(store, loaded), "") << "round " << round << ", step " << loaded;
    onDisk = loaded;

    // Only the file and the lock: opening (the lock is free again, the child
    // is gone) cleared the temporary of a save that was cut short.
    for (const auto& e : fs::directory_iterator(root)) {
      const std::string name = e.path().filename().string();
      ASSERT_TRUE(name == PrefsStore::kFileName || name == engine::prefs_file::kLockName)
          << "round " << round << ": unexpected " << name;
    }
  }
  EXPECT_GT(onDisk, kRounds / 2) << "the children should have saved many times in all";
}

}  // namespace
