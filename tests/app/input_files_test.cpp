// The real binary against files that are not what a run expects: endless
// sources, folders, full devices. Each is refused with a message naming the
// file, and an exit code, instead of growing until the process is killed or
// ending with an empty record.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

// Makes one shell word of any text. Single quotes keep everything literal except a quote itself,
// which is written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The code stays -1 unless the shell ended normally, and no test here expects that value.
struct Result {
  int code = -1;
  std::string output;  // stdout and stderr
};

class InputFiles : public ::testing::Test {
 protected:
  // The test name and process id keep test processes that run side by side out of each other's
  // folders. Leftovers under the same name are removed first.
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("nh_files_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& rel) const { return (dir_ / rel).string(); }
  void write(const std::string& rel, const std::string& text) {
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // the game is started.
    std::ofstream(path(rel), std::ios::binary) << text;
  }

  // Runs the game with `args` (and `before`, a shell prefix such as a feeder started in the background).
  Result run(const std::vector<std::string>& args, const std::string& before = "",
             const std::string& env = "") {
    // The feeder comes first and ends in "& ", so the shell goes straight on to the game. The env
    // prefix applies to the game alone.
    std::string cmd = before + env + " " + quote(NH_APP_BINARY);
    for (auto& a : args) cmd += " " + quote(a);
    // Unless a test passes its own data folder, the game gets one inside the temporary folder,
    // which keeps its saved files away from the user's.
    if (std::find(args.begin(), args.end(), "--data-dir") == args.end())
      cmd += " --data-dir " + quote(path("data"));
    // The file is opened before stderr is joined to stdout. In the other order stderr would miss
    // the file, and the messages the tests look for with it.
    cmd += " > " + quote(path("out.txt")) + " 2>&1";
    // Waits for the game to end, so the output file is complete when it is read below.
    int status = std::system(cmd.c_str());
    Result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(path("out.txt"), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    r.output = ss.str();
    return r;
  }

  fs::path dir_;
};

// Steps on by one character after each match, so overlapping matches count as well: "aa" is found
// twice in "aaa".
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(InputFiles, ScriptsPastALimitOrNotAFileAreRefusedWithTwo) {
  fs::create_directories(path("folder.txt"));
  write("long.txt", "0 axis Vertical 1\n# fine\n30 press Pick # " + std::string(5000, 'x') + "\n");
  // Opening a FIFO blocks until its other end is opened too, which is why the feeder has to run in
  // the background while the game reads.
  ASSERT_EQ(::mkfifo(path("endless").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string script;
    std::string before;  // a feeder for the FIFO
    std::string message;
  };
  const Case cases[] = {
      {"a device that never ends a line", "/dev/zero", "",
       "/dev/zero:1: the line is longer than 4096 bytes (the limit of a script line)"},
      {"a pipe fed forever", path("endless"), "yes '5 press Pick' > " + quote(path("endless")) + " & ",
       path("endless") + ":1000001: the script is longer than 1000000 lines (the limit of a script)"},
      {"a file with one line over the limit", path("long.txt"), "",
       path("long.txt") + ":3: the line is longer than 4096 bytes"},
      {"a folder", path("folder.txt"), "",
       "cannot read script '" + path("folder.txt") + "': it is a folder, not a file"},
      {"a file that is not there", path("missing.txt"), "",
       "cannot read script '" + path("missing.txt") + "': No such file or directory"},
  };
  for (const Case& c : cases) {
    Result r = run({"--headless", "--frames", "1", "--script", c.script}, c.before);
    // Exit code 2 marks a run refused for its arguments or input. A run that started and then
    // failed gives 1, as the full device test expects.
    EXPECT_EQ(r.code, 2) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos)
        << c.name << "\nwanted: " << c.message << "\ngot: " << r.output;
  }
}

TEST_F(InputFiles, AScriptLineAtTheLimitIsRead) {
  std::string line = "0 press Pick # ";
  // The prefix is 15 bytes, so 4081 x's bring the line to exactly 4096. The line break is not part
  // of that length.
  line += std::string(4096 - line.size(), 'x');
  write("edge.txt", line + "\n1 press Pick\n");
  Result r = run({"--headless", "--frames", "2", "--script", path("edge.txt")});
  EXPECT_EQ(r.code, 0) << r.output;
}

TEST_F(InputFiles, AWindowedRunRefusesABadScriptBeforeLookingForADisplay) {
  // There is no --headless here, and both display variables are removed, so a game that looked for
  // a display first would complain about that instead of the script.
  Result r = run({"--frames", "1", "--script", "/dev/zero"}, "", "env -u DISPLAY -u WAYLAND_DISPLAY");
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_NE(r.output.find("/dev/zero:1: the line is longer"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("no display found"), std::string::npos) << r.output;
}

TEST_F(InputFiles, OutputPathsThatCannotBeWrittenAreRefusedUpFront) {
  fs::create_directories(path("folder.jsonl"));
  // An empty regular file, used below where a folder is wanted.
  write("file", "");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--trace", path("folder.jsonl")},
       "cannot open trace file '" + path("folder.jsonl") + "' for writing: it is a folder, not a file"},
      {{"--trace", path("no/such/t.jsonl")},
       "cannot open trace file '" + path("no/such/t.jsonl") + "' for writing: the folder '" +
           path("no/such") + "' does not exist"},
      {{"--screenshot", path("folder.jsonl") + "@3"},
       "option '--screenshot' cannot write '" + path("folder.jsonl") + "': it is a folder, not a file"},
      {{"--screenshot", path("gone/shot.png") + "@3"},
       "option '--screenshot' cannot write '" + path("gone/shot.png") + "': the folder"},
      {{"--data-dir", path("file")},
       "option '--data-dir' names a file, not a folder: '" + path("file") + "'"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--headless", "--frames", "1"};
    // The case's options go last. When they include --data-dir, run() sees it and does not add its
    // own.
    args.insert(args.end(), c.args.begin(), c.args.end());
    Result r = run(args);
    EXPECT_EQ(r.code, 2) << c.message << "\n" << r.output;
    EXPECT_NE(r.output.find(c.message), std::string::npos)
        << "wanted: " << c.message << "\ngot: " << r.output;
  }
  // Nothing is left behind by a refused run.
  EXPECT_FALSE(fs::exists(path("gone")));
}

TEST_F(InputFiles, ATraceOnAFullDeviceFailsTheRunOnce) {
  // Not every system has this device, whose writes fail with "no space left".
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // One frame fits in the write buffer (the fault shows at the close); a
  // long run fills it many times over (the fault shows at a write).
  for (const char* frames : {"1", "600"}) {
    Result r = run({"--headless", "--scene", "2", "--frames", frames, "--trace", "/dev/full"});
    EXPECT_EQ(r.code, 1) << frames << " frames\n" << r.output;
    // Exactly one message is wanted in both runs, even when the fault first shows at a write with
    // many frames still to go.
    EXPECT_EQ(count(r.output, "Trace file '/dev/full' could not be written (No space left on device)"), 1u)
        << frames << " frames\n"
        << r.output;
  }
}

}  // namespace
