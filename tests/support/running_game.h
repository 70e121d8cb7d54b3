#pragma once
// The real binary as a child process, its stdout and stderr read through one
// pipe: wait for a line, send a signal, collect the exit.
//
//   Running game(NH_APP_BINARY, {"--headless", "--report-start", ...});
//   game.waitFor("FIRST_FRAME");
//   game.signal(SIGTERM);
//   int code = game.finish();   // exit code, or 1000 + the killing signal

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace test_support {

class Running {
 public:
  // Starts `binary` with `args`; stdout and stderr come back through one pipe.
  Running(const std::string& binary, const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      ::dup2(fds[1], 2);
      ::close(fds[0]);
      ::close(fds[1]);
      std::vector<char*> argv;
      std::string bin = binary;
      argv.push_back(bin.data());
      std::vector<std::string> copy = args;
      for (auto& a : copy) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(bin.c_str(), argv.data());
      _exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
  }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  // A run still going when the test gives up is killed.
  ~Running() {
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Reads output until a line holds `marker`; false at end of output first.
  bool waitFor(const std::string& marker) {
    for (;;) {
      size_t nl;
      while ((nl = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, nl);
        pending_.erase(0, nl + 1);
        output_ += line + "\n";
        if (line.find(marker) != std::string::npos) return true;
      }
      if (!readMore()) return false;
    }
  }
  void signal(int sig) { ::kill(pid_, sig); }
  // Reads the rest of the output and waits for the exit; the exit code, or
  // 1000 + the signal that killed it.
  int finish() {
    while (readMore()) {
    }
    output_ += pending_;
    pending_.clear();
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  }
  const std::string& output() const { return output_; }

 private:
  bool readMore() {
    char buf[4096];
    for (;;) {
      ssize_t n = ::read(out_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      pending_.append(buf, static_cast<size_t>(n));
      return true;
    }
  }
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string pending_, output_;
};

}  // namespace test_support
