// The store against a hostile or failing folder: links planted where it
// writes, temporaries a crash left behind, a full disk, a read-only folder.
// A save that cannot be written keeps the old file whole, says so once and
// succeeds later; nothing is ever written through a link.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "engine/core/log.h"
#include "engine/prefs/prefs_file.h"
#include "engine/prefs/prefs_store.h"

namespace fs = std::filesystem;
using engine::PrefsStore;
namespace pf = engine::prefs_file;

namespace {

void writeFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class PrefsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::path(::testing::TempDir()) / "nh-prefs-file-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root = templ;
    dir = root / "data";
    fs::create_directory(dir);
    engine::Log::setQuiet(true);
    sink = engine::Log::addSink([this](engine::LogLevel level, std::string_view msg) {
      if (level != engine::LogLevel::Info) lines.emplace_back(msg);
    });
  }
  void TearDown() override {
    engine::Log::removeSink(sink);
    engine::Log::setQuiet(false);
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
  }

  fs::path root, dir;
  int sink = 0;
  std::vector<std::string> lines;  // warnings and errors
};

TEST(PrefsFileNames, OnlyOurOwnTemporaryNamesMatch) {
  struct Case {
    const char* name;
    bool ours;
  };
  const Case cases[] = {
      {"prefs.json.tmp-12-0", true},
      {"prefs.json.tmp-1-15", true},
      {"prefs.json.tmp", true},
      {"prefs.json", false},
      {"prefs.json.tmp-", false},
      {"prefs.json.tmp-12-", false},
      {"prefs.json.tmp--1", false},
      {"prefs.json.tmp-a-1", false},
      {"prefs.json.tmp-1-2-3", false},
      {"prefs.json.tmpx", false},
      {"prefs.json.tmp-notes", false},
      {"other.json.tmp-1-2", false},
      {"prefs.json.corrupt-20240131-142501", false},
  };
  for (const Case& c : cases) EXPECT_EQ(pf::isTemporaryName("prefs.json", c.name), c.ours) << c.name;
  EXPECT_TRUE(pf::isTemporaryName("prefs.json", pf::temporaryName("prefs.json", 4242, 3)));
}

// A crashed save leaves its temporary; the next copy that holds the folder
// removes it, and removes a link at such a name without touching its target.
// A copy that only reads leaves everything alone.
TEST_F(PrefsFileTest, StaleTemporariesAreClearedByTheWriterOnlyAndLinksAreNotFollowed) {
  const fs::path victim = root / "victim.txt";
  writeFile(victim, "not ours");
  writeFile(dir / "prefs.json.tmp-99999-0", "{\"half\": ");
  writeFile(dir / "prefs.json.tmp", "{}");
  fs::create_symlink(victim, dir / "prefs.json.tmp-99999-1");
  fs::create_symlink(root / "nowhere", dir / "prefs.json.tmp-99999-2");
  fs::create_directory(dir / "prefs.json.tmp-99999-3");
  writeFile(dir / "prefs.json.tmp-99999-3" / "inside", "x");
  writeFile(dir / "prefs.json.tmp-notes", "the player's own file");

  {
    PrefsStore first;
    ASSERT_TRUE(first.open(dir));
    ASSERT_FALSE(first.isReadOnly());
    EXPECT_EQ(namesIn(dir),
              (std::vector<std::string>{"prefs.json.tmp-99999-3", "prefs.json.tmp-notes", "prefs.lock"}));
    EXPECT_EQ(readFile(victim), "not ours");
    EXPECT_TRUE(fs::exists(dir / "prefs.json.tmp-99999-3" / "inside"));

    writeFile(dir / "prefs.json.tmp-99999-4", "{}");
    PrefsStore second;
    ASSERT_TRUE(second.open(dir));
    EXPECT_TRUE(second.isReadOnly());
    EXPECT_TRUE(fs::exists(dir / "prefs.json.tmp-99999-4")) << "a reader cannot know it is stale";
  }
  EXPECT_TRUE(lines.size() == 1 && lines[0].find("another copy") != std::string::npos)
      << "only the second copy's notice: " << ::testing::PrintToString(lines);
}

TEST_F(PrefsFileTest, LinksPlantedWhereTheStoreWritesAreNotWrittenThrough) {
  const fs::path victim = root / "victim.txt";
  writeFile(victim, "not ours");
  // At the lock's name too: a dangling link must not create its target.
  fs::create_symlink(root / "made-by-lock", dir / pf::kLockName);

  PrefsStore store;
  ASSERT_TRUE(store.open(dir));
  EXPECT_FALSE(store.isReadOnly()) << "no lock is no reason to stop saving";
  EXPECT_FALSE(fs::exists(root / "made-by-lock"));

  // Links at the first names a save of this process tries, after the open
  // cleared the folder, and at the one name that older versions used: to a
  // file, and dangling.
  const long pid = static_cast<long>(::getpid());
  fs::create_symlink(victim, dir / pf::temporaryName(PrefsStore::kFileName, pid, 0));
  fs::create_symlink(root / "made-by-save", dir / pf::temporaryName(PrefsStore::kFileName, pid, 1));
  fs::create_symlink(victim, dir / (std::string(PrefsStore::kFileName) + ".tmp"));
  store.setInt("TotalKeys", 3);
  ASSERT_TRUE(store.flush()) << ::testing::PrintToString(lines);

  EXPECT_EQ(readFile(victim), "not ours");
  EXPECT_FALSE(fs::exists(root / "made-by-save"));
  EXPECT_FALSE(fs::is_symlink(dir / "prefs.json"));
  EXPECT_EQ(nlohmann::json::parse(readFile(dir / "prefs.json")),
            nlohmann::json({{"TotalKeys", {{"int", 3}}}}));
  EXPECT_TRUE(lines.empty()) << ::testing::PrintToString(lines);
}

TEST_F(PrefsFileTest, ReplacedFileKeepsThePlayersPermissions) {
  PrefsStore store;
  ASSERT_TRUE(store.open(dir));
  store.setInt("A", 1);
  ASSERT_TRUE(store.flush());
  fs::permissions(dir / "prefs.json", fs::perms::owner_read | fs::perms::owner_write);
  store.setInt("A", 2);
  ASSERT_TRUE(store.flush());
  EXPECT_EQ(fs::status(dir / "prefs.json").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// How a folder is made to fail, and how it is mended. The child that runs the
// scenario owns it: a mount lives in the child's own namespace, a limit in
// the child's own process.
struct Trouble {
  std::string how;  // for the messages
  std::function<std::string()> breakIt;
  std::function<std::string()> mendIt;
};

// Saves once, breaks the folder, then: every save fails, one warning in all,
// the old file stays whole and no temporary is left; once mended the next
// save succeeds, and breaking it again is news again.
std::string failingSaveScenario(const fs::path& dir, const Trouble& t) {
  int warnings = 0;
  std::string last;
  int sink = engine::Log::addSink([&](engine::LogLevel level, std::string_view msg) {
    if (level != engine::LogLevel::Info) {
      ++warnings;
      last = std::string(msg);
    }
  });
  PrefsStore store;
  if (!store.open(dir)) return "open failed";
  store.setInt("TotalKeys", 1);
  if (!store.flush()) return "the first save failed: " + last;
  const std::string before = readFile(dir / "prefs.json");

  if (std::string why = t.breakIt(); !why.empty()) return why;
  // Far more than the first file: it cannot fit where that one did.
  for (int i = 0; i < 400; ++i) store.setInt("Chest_" + std::to_string(i), i);
  for (int attempt = 0; attempt < 3; ++attempt)
    if (store.flush()) return t.how + ": save " + std::to_string(attempt) + " succeeded";
  if (warnings != 1) return t.how + ": " + std::to_string(warnings) + " warnings for three failed saves";
  if (last.find("could not save") == std::string::npos) return t.how + ": the warning says " + last;
  if (readFile(dir / "prefs.json") != before) return t.how + ": the old file changed";
  if (store.getInt("Chest_399", -1) != 399) return t.how + ": the values in memory were lost";
  for (const auto& e : fs::directory_iterator(dir))
    if (pf::isTemporaryName(PrefsStore::kFileName, e.path().filename().string()))
      return t.how + ": a temporary was left: " + e.path().filename().string();

  if (std::string why = t.mendIt(); !why.empty()) return why;
  if (!store.flush()) return t.how + ": the save after mending failed: " + last;
  auto doc = nlohmann::json::parse(readFile(dir / "prefs.json"), nullptr, false);
  if (doc.is_discarded() || doc.size() != 401 || doc["Chest_399"] != nlohmann::json({{"int", 399}}))
    return t.how + ": the file after mending is not the new one";

  if (std::string why = t.breakIt(); !why.empty()) return why;
  store.setInt("TotalKeys", 2);
  if (store.flush() || warnings != 2) return t.how + ": failing again after a success is not reported again";
  engine::Log::removeSink(sink);
  return "";
}

// A small tmpfs at `dir`, in a mount namespace of the calling process's own
// (so nothing outlives the child); false where mounting is not allowed.
bool mountSmallTmpfs(const fs::path& dir) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0;
}

TEST_F(PrefsFileTest, SaveIntoAFullFilesystemKeepsTheOldFileAndRetries) {
  const fs::path filler = root / "filler";
  std::string result = prefs_test::runInChild([&]() -> std::string {
    Trouble t;
    if (mountSmallTmpfs(dir)) {
      t.how = "full tmpfs";
      const fs::path fill = dir / "filler";
      t.breakIt = [fill] {
        std::ofstream out(fill, std::ios::binary | std::ios::app);
        const std::string block(4096, 'x');
        for (int i = 0; i < 64 && out; ++i) out.write(block.data(), block.size()), out.flush();
        // The last block may fit in part; a byte at a time finds the end.
        for (int i = 0; i < 8192 && out; ++i) out.put('x'), out.flush();
        return std::string();
      };
      t.mendIt = [fill] {
        fs::remove(fill);
        return std::string();
      };
    } else {
      // No mount here (not root, or a sandbox): a file-size limit fails the
      // write the same way a full disk does, with SIGXFSZ ignored.
      t.how = "file-size limit";
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit old{};
      ::getrlimit(RLIMIT_FSIZE, &old);
      t.breakIt = [old] {
        rlimit small = old;
        small.rlim_cur = 2048;
        return ::setrlimit(RLIMIT_FSIZE, &small) == 0 ? std::string() : std::string("setrlimit failed");
      };
      t.mendIt = [old] {
        return ::setrlimit(RLIMIT_FSIZE, &old) == 0 ? std::string() : std::string("setrlimit failed");
      };
    }
    return failingSaveScenario(dir, t);
  });
  EXPECT_EQ(result, "");
  EXPECT_FALSE(fs::exists(filler));
}

TEST_F(PrefsFileTest, SaveIntoAReadOnlyFolderKeepsTheOldFileAndRetries) {
  std::string result = prefs_test::runInChild([&]() -> std::string {
    Trouble t;
    if (mountSmallTmpfs(dir)) {
      t.how = "read-only mount";
      t.breakIt = [d = dir] {
        return ::mount(nullptr, d.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0
                   ? std::string()
                   : std::string("remounting read-only failed");
      };
      t.mendIt = [d = dir] {
        return ::mount(nullptr, d.c_str(), nullptr, MS_REMOUNT, nullptr) == 0
                   ? std::string()
                   : std::string("remounting read-write failed");
      };
    } else {
      // Folder permissions; root ignores them, so a root child becomes nobody.
      t.how = "folder without write permission";
      if (::geteuid() == 0) {
        const uid_t nobody = 65534;
        if (::chmod(dir.parent_path().c_str(), 0755) != 0 || ::chown(dir.c_str(), nobody, nobody) != 0 ||
            ::setgid(nobody) != 0 || ::setuid(nobody) != 0)
          return "could not become nobody for the permission check";
      }
      t.breakIt = [d = dir] {
        return ::chmod(d.c_str(), 0555) == 0 ? std::string() : std::string("chmod failed");
      };
      t.mendIt = [d = dir] {
        return ::chmod(d.c_str(), 0755) == 0 ? std::string() : std::string("chmod failed");
      };
    }
    return failingSaveScenario(dir, t);
  });
  EXPECT_EQ(result, "");
}

}  // namespace
