#include "settings/SafeReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

// Every step uses the system's own calls on the path's bytes, so that each reports its own
// failure: a write that the disk refuses, in part or in full, shows where it happens, before
// anything has replaced the old file.

namespace {

// An open file descriptor, closed when it goes.
class TFd {
 public:
  explicit TFd(int fd = -1) : Fd_(fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  void Reset(int fd) {
    if (Fd_ >= 0) ::close(Fd_);
    Fd_ = fd;
  }
  ~TFd() {
    if (Fd_ >= 0) ::close(Fd_);
  }
  int Get() const { return Fd_; }
  // Closes now; false when the close reports an error (a delayed write that failed).
  bool Close() {
    const int fd = Fd_;
    Fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR;
  }

 private:
  int Fd_;
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Where the links at `path` lead: the path itself when it is no symbolic link (or nothing yet,
// which the save makes), or what its links lead to when a save may go through them. Links are
// followed only as a dotfile manager sets them up for the user: every link on the way, what is
// at the end and that one's folder all belong to the user the program runs as (its effective
// user, so that a game run as root over a user's folder goes through none of the user's links).
// Nothing when a link may not be followed, or leads nowhere: a dangling link is no file to make,
// and no folder is made for it.
std::optional<std::string> FollowOwnLinks(std::string path) {
  const uid_t self = ::geteuid();
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (hops == 0) return path;  // no file yet, or one the read will refuse
      return std::nullopt;
    }
    if (!S_ISLNK(st.st_mode)) {
      if (hops == 0) return path;
      struct stat folder {};
      if (st.st_uid != self || ::stat(FolderOf(path).c_str(), &folder) != 0 || folder.st_uid != self)
        return std::nullopt;
      return path;
    }
    if (st.st_uid != self) return std::nullopt;
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(n));
    path = target[0] == '/' ? target : FolderOf(path) + "/" + target;
  }
  return std::nullopt;  // a loop of links
}

// The file a save writes for `path`. Each of its last `ownParts` parts (a folder of the
// program's own and the file, say) is followed by the rule of FollowOwnLinks, the next part
// looked for where the one before led; the folders above them are the user's choice and are
// taken as they stand. A folder that is not there yet ends the look: it is made as it is named.
std::optional<std::string> FileToWrite(const std::string& path, std::size_t ownParts) {
  std::size_t start = path.size();
  for (std::size_t part = 0; part < std::max<std::size_t>(ownParts, 1); ++part) {
    const std::size_t slash = start == 0 ? std::string::npos : path.rfind('/', start - 1);
    if (slash == std::string::npos) {
      start = 0;
      break;
    }
    start = slash;
  }
  // `start` is 0 or the slash before the first part of the program's own.
  std::string reached = path.substr(0, start);
  while (start < path.size()) {
    const std::size_t from = path[start] == '/' ? start + 1 : start;
    const std::size_t end = std::min(path.find('/', from), path.size());
    const std::string at = (path[start] == '/' ? reached + "/" : reached) + path.substr(from, end - from);
    const std::optional<std::string> led = FollowOwnLinks(at);
    if (!led) return std::nullopt;
    reached = *led;
    start = end;
    // Not there: nothing further down is either.
    struct stat st {};
    if (start < path.size() && ::lstat(reached.c_str(), &st) != 0) return reached + path.substr(start);
  }
  return reached;
}

// Makes `folder` and the folders above it where they are missing.
bool MakeFolders(const std::string& folder) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (errno != ENOENT) return false;
  const std::string parent = FolderOf(folder);
  if (parent != folder && !MakeFolders(parent)) return false;
  if (::mkdir(folder.c_str(), 0777) == 0) return true;
  return errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// How much more room a read makes when a file turns out longer than it was.
constexpr std::size_t kReadStep = 4096;

// The file as it is on disk now.
struct TOldFile {
  bool Exists = false;
  struct stat Status {};
  std::string Bytes;
};

// The file's bytes: empty when there is no file, nothing when there is one that cannot be read
// (a folder, a device, a pipe, no permission, more than `maxBytes`; a dangling link
// counts as no file). Only a regular file is read, and a pipe in its place is opened without
// waiting for a writer. A file too large is not read at all, nor one that grows too large.
std::optional<TOldFile> ReadOldFile(const std::string& path, std::size_t maxBytes) {
  TOldFile old;
  TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.Get() < 0) {
    if (errno == ENOENT) return old;
    return std::nullopt;
  }
  if (::fstat(fd.Get(), &old.Status) != 0 || !S_ISREG(old.Status.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(old.Status.st_size) > maxBytes) return std::nullopt;
  old.Exists = true;
  // Read straight into the string, with room for one byte more than the file had: a read that
  // fills it has found the file grown. Nothing of the file passes through the stack, which may
  // be small (a thread's, or a program run under a low stack limit).
  std::size_t have = 0;
  old.Bytes.resize(std::min(static_cast<std::size_t>(old.Status.st_size), maxBytes) + 1);
  for (;;) {
    if (have == old.Bytes.size()) {
      if (have > maxBytes) return std::nullopt;
      old.Bytes.resize(std::min(have + have / 2 + kReadStep, maxBytes + 1));
    }
    const ssize_t n = ::read(fd.Get(), old.Bytes.data() + have, old.Bytes.size() - have);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    have += static_cast<std::size_t>(n);
  }
  if (have > maxBytes) return std::nullopt;
  old.Bytes.resize(have);
  return old;
}

// Writes all of `bytes`; false as soon as the disk refuses any part of them.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Brings the file's data to the disk; false when the disk reports an error. A file system that
// cannot sync at all (EINVAL) has nothing to report.
bool SyncFile(int fd) { return ::fsync(fd) == 0 || errno == EINVAL; }

// Makes the rename that put the new file in place durable. The file is in place already: a
// folder that cannot be opened for this (one with write and search rights but no read right)
// does not undo the replace, while an error of the disk in the sync itself is one.
bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool synced = SyncFile(fd);
  ::close(fd);
  return synced;
}

// A new file's name is the file's own with "." and six of these after it, then ".new": a name
// the player would not give a copy of the file (such as "KRK.Ini.backup"), which the removal of
// stale new files must never take.
constexpr std::string_view kNameLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t kNameEndingLength = 6;
constexpr std::string_view kNewFileSuffix = ".new";

// Calls `make` with names next to `path`, each with a random ending, until one was free: the
// name `make` took, or nothing when it failed for another reason than a name already taken.
template <typename F>
std::string TakeNewName(const std::string& path, F make) {
  std::random_device device;
  std::mt19937 random(device());
  std::uniform_int_distribution<std::size_t> letter(0, kNameLetters.size() - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = path + ".";
    for (std::size_t i = 0; i < kNameEndingLength; ++i) name += kNameLetters[letter(random)];
    name += kNewFileSuffix;
    if (make(name)) return name;
    if (errno != EEXIST) break;
  }
  return {};
}

// Whether `entry`, a name in the file's folder, has the form of a new file of a replace of
// `fileName` (the file's own name without its folder).
bool IsNewFileName(std::string_view entry, std::string_view fileName) {
  if (entry.size() != fileName.size() + 1 + kNameEndingLength + kNewFileSuffix.size() || !entry.starts_with(fileName) ||
      entry[fileName.size()] != '.' || !entry.ends_with(kNewFileSuffix))
    return false;
  return entry.substr(fileName.size() + 1, kNameEndingLength).find_first_not_of(kNameLetters) == std::string_view::npos;
}

// Whether a process holds a lock of fcntl's kind on any byte of the open file `fd`: a program that
// locks the way POSIX has it, which flock's lock does not see. An open file description's query
// is answered for the locks of this process too.
bool LockedByFcntl(int fd) {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 0;
  return ::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

// A replace holds an exclusive flock lock on its new file from before the file has a name until
// it has taken the old one's place; the lock goes with the replacing process when that is
// killed. So a new file that can be locked belongs to a replace that will never finish: it is
// removed. Only what such a replace leaves is ever taken: a regular file of the program's own
// (effective) user, whose name is its only one, on which no process, of a game or of anything
// else, holds a lock of either kind. A replace that is still going on, in this run or another,
// keeps its file; another user's file, a name of a file that has other names, and a file that
// some program holds stay as well.
void RemoveStaleNewFiles(const std::string& folder, const std::string& path) {
  const std::string fileName = path.substr(path.rfind('/') + 1);
  std::vector<std::string> stale;
  if (DIR* const dir = ::opendir(folder.c_str())) {
    while (const dirent* const entry = ::readdir(dir))
      if (IsNewFileName(entry->d_name, fileName)) stale.emplace_back(entry->d_name);
    ::closedir(dir);
  }
  const uid_t self = ::geteuid();
  for (const std::string& name : stale) {
    const std::string full = folder + "/" + name;
    TFd fd(::open(full.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    struct stat held {
    }, named{};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &held) != 0 || !S_ISREG(held.st_mode)) continue;
    if (held.st_uid != self || held.st_nlink != 1) continue;
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || LockedByFcntl(fd.Get())) continue;
    // Still the file that was locked under that name, and not the new file that a replace
    // finishing just now made of it.
    if (::lstat(full.c_str(), &named) == 0 && named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
        named.st_nlink == 1)
      ::unlink(full.c_str());
  }
}

// Removes the new file unless it has taken the old one's place.
class TTemporary {
 public:
  explicit TTemporary(std::string name) : Name_(std::move(name)) {}
  void Named(std::string name) { Name_ = std::move(name); }
  TTemporary(const TTemporary&) = delete;
  TTemporary& operator=(const TTemporary&) = delete;
  ~TTemporary() {
    if (!Name_.empty()) ::unlink(Name_.c_str());
  }
  void Keep() { Name_.clear(); }

 private:
  std::string Name_;
};

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes) {
  try {
    std::optional<TOldFile> old = ReadOldFile(path, maxBytes);
    if (!old) return std::nullopt;
    return std::move(old->Bytes);
  } catch (...) {
    return std::nullopt;  // out of memory
  }
}

void RemoveStaleNewFiles(const std::string& givenPath, std::size_t ownParts) {
  try {
    if (const std::optional<std::string> path = FileToWrite(givenPath, ownParts); path && !path->empty())
      RemoveStaleNewFiles(FolderOf(*path), *path);
  } catch (...) {
    // Out of memory: the next replace removes them.
  }
}

bool ReplaceFile(const std::string& givenPath, const TNewBytes& newBytes, const TReplaceOptions& options) {
  try {
    if (givenPath.empty()) return false;
    const std::optional<std::string> path = FileToWrite(givenPath, options.OwnParts);
    if (!path) return false;
    const std::string folder = FolderOf(*path);
    if (!MakeFolders(folder)) return false;
    const std::optional<TOldFile> old = ReadOldFile(*path, options.MaxBytes);
    if (!old) return false;
    const std::optional<std::string> replacement = newBytes(old->Bytes);
    if (!replacement) return false;
    const std::string& bytes = *replacement;
    // What is written the next read must take: a file near the limit is not pushed over it.
    if (bytes.size() > options.MaxBytes) return false;
    RemoveStaleNewFiles(folder, *path);

    // The new file is made private, and takes the old one's permissions once it is whole. Where
    // the system allows, it has no name until then; elsewhere it is named after the file with a
    // random ending. Either way it is locked (see RemoveStaleNewFiles) before it has a name, or,
    // named at once, before anyone else could take it for stale, and the lock is held until the
    // file is in place: a replace cut short by a kill leaves at most a file the next one removes.
    const mode_t mode = old->Exists ? 0600 : 0666;
    TFd file;
    std::string temporaryName;
    const bool unnamed = ::access("/proc/self/fd", X_OK) == 0;
    if (unnamed) {
      file.Reset(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
      if (file.Get() >= 0 && ::flock(file.Get(), LOCK_EX) != 0) return false;
    }
    while (file.Get() < 0) {
      temporaryName = TakeNewName(*path, [&](const std::string& name) {
        file.Reset(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode));
        return file.Get() >= 0;
      });
      if (temporaryName.empty()) return false;
      struct stat made {};
      if (::flock(file.Get(), LOCK_EX) != 0 || ::fstat(file.Get(), &made) != 0) {
        ::unlink(temporaryName.c_str());
        return false;
      }
      // Another replace took it for stale in the moment before the lock and removed it.
      if (made.st_nlink == 0) file.Reset(-1);
    }
    TTemporary temporary(temporaryName);
    // Run as root over a user's file (sudo -E), the new file would be root's, and the user could
    // neither replace it nor, with the permissions kept, read it any more: it keeps the old owner.
    if (old->Exists && ::geteuid() == 0) {
      struct stat made {};
      if (::fstat(file.Get(), &made) != 0) return false;
      if ((made.st_uid != old->Status.st_uid || made.st_gid != old->Status.st_gid) &&
          ::fchown(file.Get(), old->Status.st_uid, old->Status.st_gid) != 0)
        return false;
    }
    if (!WriteAll(file.Get(), bytes) || !SyncFile(file.Get())) return false;
    // A file system without permissions (FAT) refuses this; the file is written all the same.
    if (old->Exists) (void)::fchmod(file.Get(), old->Status.st_mode & 07777);
    if (temporaryName.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(file.Get());
      temporaryName = TakeNewName(*path, [&](const std::string& name) {
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
      });
      if (temporaryName.empty()) return false;
      temporary.Named(temporaryName);
    }
    // The lock stays with a second descriptor of the same open file until the rename.
    const TFd lock(::dup(file.Get()));
    if (lock.Get() < 0 || !file.Close()) return false;

    if (options.Hooks.BeforeReplace) options.Hooks.BeforeReplace();
    if (::rename(temporaryName.c_str(), path->c_str()) != 0) return false;
    temporary.Keep();
    if (options.Hooks.Replaced) options.Hooks.Replaced();
    return SyncFolder(folder);
  } catch (...) {
    return false;
  }
}
