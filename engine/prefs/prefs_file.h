#pragma once
// The settings store's side of the file system: the lock that makes one copy
// of the game the writer of a data folder, the save that replaces the file
// whole, and the clean-up of what a save cut short left behind. POSIX.
//
// Nothing here logs; the store words the messages.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine::prefs_file {

// The lock file beside the settings file; only its lock matters, never its bytes.
inline constexpr const char* kLockName = "prefs.lock";

// An advisory lock (flock, exclusive) on <dir>/prefs.lock, held while the
// object lives and released by the kernel when the process dies however it
// dies, so a crashed run never leaves a folder locked.
class FolderLock {
 public:
  enum class State {
    None,          // not tried, or released
    Held,          // this process is the folder's writer
    TakenByOther,  // another open lock (another copy of the game) holds it
    Unavailable,   // no lock could be made (read-only folder, a link or a folder at the name...)
  };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Tries once, without waiting. `why` gets the reason for Unavailable.
  static FolderLock tryAcquire(const std::filesystem::path& dir, std::string* why);

  State state() const { return state_; }
  void release();

 private:
  int fd_ = -1;
  State state_ = State::None;
};

// A save's temporary file: "<file>.tmp-<pid>-<attempt>". The pid keeps two
// processes apart, the attempt number steps past a name that is taken.
std::string temporaryName(std::string_view fileName, long pid, int attempt);
// True for a name of that form, and for the bare "<file>.tmp" that older
// versions wrote.
bool isTemporaryName(std::string_view fileName, std::string_view name);

// Removes every temporary of `fileName` in `dir` that is a file or a link
// (a link itself, never what it points to); folders and anything else at such
// a name are left alone. Only safe while holding the folder's lock: then no
// save of another copy can be under way. Returns how many were removed.
int removeStaleTemporaries(const std::filesystem::path& dir, std::string_view fileName);

struct SaveOutcome {
  bool ok = false;
  std::string step;       // what failed: "creating prefs.json.tmp-12-0", "writing", "syncing"...
  int err = 0;            // errno of that step
  int folderSyncErr = 0;  // saved, but syncing the folder failed with this errno
};

// Writes `text` to a new temporary file in `dir` (created exclusively, never
// through a link), syncs it, renames it over `fileName` and syncs the folder.
// A reader sees the old file or the new one, whole; on failure the temporary
// is removed and the old file is untouched. The new file keeps the old one's
// permission bits; a first file gets 0644 less the umask.
SaveOutcome replaceFile(const std::filesystem::path& dir, std::string_view fileName, std::string_view text);

}  // namespace engine::prefs_file
