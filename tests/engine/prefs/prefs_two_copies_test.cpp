// Two copies of the game on one data folder, each saving in a loop, while a
// third process reads the file in a loop. The first copy holds the folder and
// saves; the second reads it, is told so once, and saves nothing, without a
// word per save. The reader never sees a missing, empty, unparsable or mixed
// file. The order is set by pipes, never by waiting.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "child_process.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs_file.h"
#include "engine/prefs/prefs_store.h"

namespace fs = std::filesystem;
using engine::PrefsStore;
using prefs_test::readLine;
using prefs_test::writeAll;

namespace {

constexpr int kSlots = 48;
constexpr int kSaves = 200;

int32_t slotValue(int writer, int step, int slot) { return writer * 1000000 + step * 100 + slot; }

void writeStep(PrefsStore& store, int writer, int step) {
  store.setInt("Writer", writer);
  store.setInt("Step", step);
  for (int i = 0; i < kSlots; ++i) store.setInt("Slot" + std::to_string(i), slotValue(writer, step, i));
}

// Empty when `text` is one whole save of writer 1, else what is wrong with it.
std::string judge(const std::string& text) {
  if (text.empty()) return "an empty file";
  auto doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return "not a JSON object: " + text.substr(0, 80);
  auto intOf = [&](const std::string& key) -> int64_t {
    const auto it = doc.find(key);
    if (it == doc.end() || !it->is_object() || !it->contains("int") || !(*it)["int"].is_number_integer())
      return INT64_MIN;
    return (*it)["int"].get<int64_t>();
  };
  const int64_t writer = intOf("Writer"), step = intOf("Step");
  if (writer != 1) return "a file by writer " + std::to_string(writer);
  if (doc.size() != static_cast<size_t>(kSlots + 2)) return std::to_string(doc.size()) + " keys";
  for (int i = 0; i < kSlots; ++i)
    if (intOf("Slot" + std::to_string(i)) != slotValue(1, static_cast<int>(step), i))
      return "slot " + std::to_string(i) + " is not of step " + std::to_string(step);
  return "";
}

std::string readWhole(const fs::path& p, int* err) {
  *err = 0;
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *err = errno;
    return "";
  }
  std::string text = prefs_test::readToEnd(fd);
  ::close(fd);
  return text;
}

struct Child {
  pid_t pid = -1;
  int from = -1;  // the child's reports
  int to = -1;    // the go (or, for the reader, stop) pipe
};

// Starts `body(reportFd, commandFd)` in a child; it never returns there.
template <typename Body>
Child start(Body body) {
  int up[2], down[2];
  if (::pipe(up) != 0 || ::pipe(down) != 0) return {};
  Child c;
  c.pid = ::fork();
  if (c.pid == 0) {
    ::close(up[0]);
    ::close(down[1]);
    body(up[1], down[0]);
    _exit(0);
  }
  ::close(up[1]);
  ::close(down[0]);
  c.from = up[0];
  c.to = down[1];
  return c;
}

// A copy of the game: opens the store, says whether it writes ("W") or only
// reads ("R") and what it logged doing so, saves once, then on "go" saves
// kSaves times and reports how many saves succeeded and what it logged.
void copyOfTheGame(const fs::path& dir, int writer, int report, int command) {
  int logged = 0;
  std::string lastLine;
  engine::Log::addSink([&](engine::LogLevel level, std::string_view msg) {
    if (level == engine::LogLevel::Info) return;
    ++logged;
    lastLine = std::string(msg);
  });
  PrefsStore store;
  if (!store.open(dir)) _exit(2);
  writeStep(store, writer, 0);
  const bool savedFirst = store.flush();
  writeAll(report, std::string(store.isReadOnly() ? "R " : "W ") + std::to_string(logged) + " " +
                       (savedFirst ? "1" : "0") + " " + lastLine + "\n");
  std::string go;
  if (!readLine(command, &go)) _exit(3);
  logged = 0;
  lastLine.clear();
  int saved = 0;
  for (int step = 1; step <= kSaves; ++step) {
    writeStep(store, writer, step);
    if (store.flush()) ++saved;
  }
  writeAll(report, std::to_string(saved) + " " + std::to_string(logged) + " " + lastLine + "\n");
}

// Reads the file until its stop pipe closes; reports once after its first
// read, then the number of reads and the first fault.
void reader(const fs::path& file, int report, int stop) {
  int reads = 0, faults = 0;
  std::string first;
  auto readOnce = [&] {
    int err = 0;
    std::string text = readWhole(file, &err);
    std::string why = err ? "open failed: " + std::generic_category().message(err) : judge(text);
    ++reads;
    if (!why.empty() && faults++ == 0) first = why;
  };
  readOnce();
  writeAll(report, "reading\n");
  for (;;) {
    pollfd p{stop, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) break;  // closed: the copies are done
    readOnce();
  }
  writeAll(report, std::to_string(reads) + " " + std::to_string(faults) + " " + first + "\n");
}

class PrefsTwoCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::path(::testing::TempDir()) / "nh-prefs-two-XXXXXX").string();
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

int waitFor(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(PrefsTwoCopiesTest, TheFirstCopyWritesTheSecondOnlyReadsAndNoReaderSeesAPartialFile) {
  Child first = start([&](int report, int command) { copyOfTheGame(root, 1, report, command); });
  std::string line;
  ASSERT_TRUE(readLine(first.from, &line));
  EXPECT_EQ(line.substr(0, 6), "W 0 1 ") << "the first copy holds the folder, quietly: " << line;

  Child second = start([&](int report, int command) { copyOfTheGame(root, 2, report, command); });
  ASSERT_TRUE(readLine(second.from, &line));
  EXPECT_EQ(line.substr(0, 6), "R 1 0 ") << "the second copy only reads: " << line;
  EXPECT_NE(line.find("another copy of the game is using"), std::string::npos) << line;

  Child watcher = start([&](int report, int stop) { reader(root / PrefsStore::kFileName, report, stop); });
  ASSERT_TRUE(readLine(watcher.from, &line));
  EXPECT_EQ(line, "reading");

  ASSERT_TRUE(writeAll(first.to, "go\n"));
  ASSERT_TRUE(writeAll(second.to, "go\n"));
  std::string firstDone, secondDone, readerDone;
  EXPECT_TRUE(readLine(first.from, &firstDone));
  EXPECT_TRUE(readLine(second.from, &secondDone));
  EXPECT_EQ(waitFor(first.pid), 0);
  EXPECT_EQ(waitFor(second.pid), 0);
  ::close(watcher.to);
  EXPECT_TRUE(readLine(watcher.from, &readerDone));
  EXPECT_EQ(waitFor(watcher.pid), 0);
  for (int fd : {first.from, first.to, second.from, second.to, watcher.from}) ::close(fd);

  EXPECT_EQ(firstDone, std::to_string(kSaves) + " 0 ") << "every save of the first copy, without a word";
  EXPECT_EQ(secondDone, "0 0 ") << "no save of the second copy, and nothing said per save";
  std::istringstream r(readerDone);
  int reads = 0, faults = -1;
  r >> reads >> faults;
  EXPECT_GT(reads, 1) << readerDone;
  EXPECT_EQ(faults, 0) << readerDone;

  // Both are gone: the folder is free again, and holds the first copy's last save.
  PrefsStore after;
  ASSERT_TRUE(after.open(root));
  EXPECT_FALSE(after.isReadOnly());
  EXPECT_EQ(after.getInt("Writer", 0), 1);
  EXPECT_EQ(after.getInt("Step", 0), kSaves);
  for (const auto& e : fs::directory_iterator(root)) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == PrefsStore::kFileName || name == engine::prefs_file::kLockName) << name;
  }
}

}  // namespace
