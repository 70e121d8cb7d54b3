#include "engine/prefs/prefs_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace engine::prefs_file {
namespace fs = std::filesystem;

namespace {

// Enough to step past names that a crashed run of the same pid, or a link
// planted on purpose, left behind; the folder is cleaned at every start.
constexpr int kTemporaryAttempts = 16;

// Each folder descriptor, file descriptor and name step below stays on the
// folder that was opened first, even if a link is swapped in for its path.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now, for the error of close() itself.
  int close() {
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

std::string errnoText(int err) { return std::generic_category().message(err); }

}  // namespace

FolderLock::~FolderLock() { release(); }

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(other.fd_), state_(other.state_) {
  other.fd_ = -1;
  other.state_ = State::None;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    state_ = other.state_;
    other.fd_ = -1;
    other.state_ = State::None;
  }
  return *this;
}

void FolderLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the flock
  fd_ = -1;
  state_ = State::None;
}

FolderLock FolderLock::tryAcquire(const fs::path& dir, std::string* why) {
  FolderLock lock;
  lock.state_ = State::Unavailable;
  const fs::path path = dir / kLockName;
  // Read-only is enough for flock, so a lock file made by another user (or
  // found in a folder that is read-only now) still serves. Never through a
  // link, and never blocking on a FIFO planted at the name.
  int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
  if (fd < 0) {
    int err = errno;
    if (why) *why = "opening " + path.string() + " failed (" + errnoText(err) + ")";
    return lock;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (why) *why = path.string() + " is not a regular file";
    return lock;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) {
      lock.state_ = State::TakenByOther;
    } else if (why) {
      *why = "locking " + path.string() + " failed (" + errnoText(err) + ")";
    }
    return lock;
  }
  lock.fd_ = fd;
  lock.state_ = State::Held;
  return lock;
}

std::string temporaryName(std::string_view fileName, long pid, int attempt) {
  return std::string(fileName) + ".tmp-" + std::to_string(pid) + "-" + std::to_string(attempt);
}

bool isTemporaryName(std::string_view fileName, std::string_view name) {
  if (!name.starts_with(fileName)) return false;
  name.remove_prefix(fileName.size());
  if (name == ".tmp") return true;
  if (!name.starts_with(".tmp-")) return false;
  name.remove_prefix(5);
  size_t dash = name.find('-');
  return dash != std::string_view::npos && allDigits(name.substr(0, dash)) &&
         allDigits(name.substr(dash + 1));
}

int removeStaleTemporaries(const fs::path& dir, std::string_view fileName) {
  Fd dfd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dfd.get() < 0) return 0;
  // fdopendir takes the descriptor over; the duplicate keeps ours for unlinkat.
  int listFd = ::dup(dfd.get());
  if (listFd < 0) return 0;
  DIR* d = ::fdopendir(listFd);
  if (!d) {
    ::close(listFd);
    return 0;
  }
  int removed = 0;
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (!isTemporaryName(fileName, name)) continue;
    struct stat st {};
    if (::fstatat(dfd.get(), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) continue;
    if (::unlinkat(dfd.get(), e->d_name, 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

SaveOutcome replaceFile(const fs::path& dir, std::string_view fileName, std::string_view text) {
  SaveOutcome out;
  auto fail = [&out](std::string step, int err) {
    out.step = std::move(step);
    out.err = err;
    return out;
  };
  Fd dfd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dfd.get() < 0) return fail("opening the folder", errno);
  const std::string file(fileName);

  // The replacement keeps whatever permissions the player gave the file.
  mode_t mode = 0644;
  bool keepMode = false;
  if (struct stat st{};
      ::fstatat(dfd.get(), file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
    mode = st.st_mode & 0666;
    keepMode = true;
  }

  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < kTemporaryAttempts && fd < 0; ++attempt) {
    tmp = temporaryName(fileName, static_cast<long>(::getpid()), attempt);
    // O_EXCL also refuses a link at the name, dangling or not, so nothing is
    // ever written through one; O_NOFOLLOW says so twice.
    fd = ::openat(dfd.get(), tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                  mode);
    if (fd < 0 && errno != EEXIST) return fail("creating " + tmp, errno);
  }
  if (fd < 0) return fail("creating a temporary file (every name was taken)", EEXIST);
  Fd tmpFd(fd);

  auto failAndRemove = [&](const char* step, int err) {
    ::unlinkat(dfd.get(), tmp.c_str(), 0);
    return fail(step, err);
  };
  if (keepMode && ::fchmod(fd, mode) != 0) return failAndRemove("setting the permissions", errno);
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failAndRemove("writing", errno);
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return failAndRemove("syncing", errno);
  if (tmpFd.close() != 0) return failAndRemove("closing", errno);
  if (::renameat(dfd.get(), tmp.c_str(), dfd.get(), file.c_str()) != 0)
    return failAndRemove("replacing the old file", errno);
  out.ok = true;

  // The rename itself is only durable once the folder is synced. Some file
  // systems cannot sync a folder (EINVAL); the file is in place either way.
  if (::fsync(dfd.get()) != 0 && errno != EINVAL) out.folderSyncErr = errno;
  return out;
}

}  // namespace engine::prefs_file
