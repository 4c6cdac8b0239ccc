// A disk whose sync is slow, for the slow-disk test and the press bench: a FUSE file system
// that passes everything on to a real folder and makes every fsync() of a file or folder take
// DELAY milliseconds more, as a spinning disk under load, a USB stick or a network home may.
//
//   slowsync_fs FOLDER MOUNTPOINT DELAY [fuse options]      (as root, or with fusermount3)
#define FUSE_USE_VERSION 31
#include <dirent.h>
#include <fcntl.h>
#include <fuse3/fuse.h>
#include <fuse3/fuse_lowlevel.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

int Folder = -1;  // the real folder, opened once
int DelayMs = 0;

// A path of the mount as a path in the real folder.
std::string In(const char* path) { return path[1] ? std::string(path + 1) : std::string("."); }
int Result(int r) { return r < 0 ? -errno : r; }

// The sync's delay, which ends early when the kernel interrupts the request (the process that
// syncs is being killed, and a request it never sees answered would keep it from dying) or the
// file system is told to end. A delay of weeks thus stands for a disk that never answers: the
// game's own end is what is measured. False when cut short.
bool Delay() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(DelayMs);
  fuse_session* const session = fuse_get_session(fuse_get_context()->fuse);
  while (std::chrono::steady_clock::now() < end) {
    if (fuse_interrupted() || fuse_session_exited(session)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

int GetAttr(const char* path, struct stat* st, fuse_file_info* fi) {
  if (fi) return Result(::fstat(static_cast<int>(fi->fh), st));
  return Result(::fstatat(Folder, In(path).c_str(), st, AT_SYMLINK_NOFOLLOW));
}
int Access(const char* path, int mask) { return Result(::faccessat(Folder, In(path).c_str(), mask, 0)); }
int ReadLink(const char* path, char* buffer, size_t size) {
  const ssize_t n = ::readlinkat(Folder, In(path).c_str(), buffer, size - 1);
  if (n < 0) return -errno;
  buffer[n] = '\0';
  return 0;
}
int MakeFolder(const char* path, mode_t mode) { return Result(::mkdirat(Folder, In(path).c_str(), mode)); }
int Unlink(const char* path) { return Result(::unlinkat(Folder, In(path).c_str(), 0)); }
int RemoveFolder(const char* path) { return Result(::unlinkat(Folder, In(path).c_str(), AT_REMOVEDIR)); }
int SymLink(const char* target, const char* path) { return Result(::symlinkat(target, Folder, In(path).c_str())); }
int Rename(const char* from, const char* to, unsigned int flags) {
  if (flags) return -EINVAL;
  return Result(::renameat(Folder, In(from).c_str(), Folder, In(to).c_str()));
}
int Link(const char* from, const char* to) {
  return Result(::linkat(Folder, In(from).c_str(), Folder, In(to).c_str(), 0));
}
int ChangeMode(const char* path, mode_t mode, fuse_file_info* fi) {
  if (fi) return Result(::fchmod(static_cast<int>(fi->fh), mode));
  return Result(::fchmodat(Folder, In(path).c_str(), mode, 0));
}
int ChangeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
  if (fi) return Result(::fchown(static_cast<int>(fi->fh), uid, gid));
  return Result(::fchownat(Folder, In(path).c_str(), uid, gid, AT_SYMLINK_NOFOLLOW));
}
int Truncate(const char* path, off_t size, fuse_file_info* fi) {
  if (fi) return Result(::ftruncate(static_cast<int>(fi->fh), size));
  const int fd = ::openat(Folder, In(path).c_str(), O_WRONLY);
  if (fd < 0) return -errno;
  const int r = Result(::ftruncate(fd, size));
  ::close(fd);
  return r;
}
int Times(const char* path, const timespec tv[2], fuse_file_info* fi) {
  if (fi) return Result(::futimens(static_cast<int>(fi->fh), tv));
  return Result(::utimensat(Folder, In(path).c_str(), tv, AT_SYMLINK_NOFOLLOW));
}
int Create(const char* path, mode_t mode, fuse_file_info* fi) {
  const int fd = ::openat(Folder, In(path).c_str(), fi->flags, mode);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}
int Open(const char* path, fuse_file_info* fi) {
  const int fd = ::openat(Folder, In(path).c_str(), fi->flags);
  if (fd < 0) return -errno;
  fi->fh = static_cast<uint64_t>(fd);
  return 0;
}
int Read(const char*, char* buffer, size_t size, off_t at, fuse_file_info* fi) {
  return Result(static_cast<int>(::pread(static_cast<int>(fi->fh), buffer, size, at)));
}
int Write(const char*, const char* buffer, size_t size, off_t at, fuse_file_info* fi) {
  return Result(static_cast<int>(::pwrite(static_cast<int>(fi->fh), buffer, size, at)));
}
int StatFs(const char*, struct statvfs* st) { return Result(::fstatvfs(Folder, st)); }
int Release(const char*, fuse_file_info* fi) {
  ::close(static_cast<int>(fi->fh));
  return 0;
}
int Sync(const char*, int, fuse_file_info* fi) {
  if (!Delay()) return -EINTR;
  return Result(::fsync(static_cast<int>(fi->fh)));
}
int OpenFolder(const char* path, fuse_file_info* fi) {
  const int fd = ::openat(Folder, In(path).c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -errno;
  DIR* const dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return -errno;
  }
  fi->fh = reinterpret_cast<uint64_t>(dir);
  return 0;
}
int ReadFolder(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi, fuse_readdir_flags) {
  DIR* const dir = reinterpret_cast<DIR*>(fi->fh);
  ::rewinddir(dir);
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st {};
    st.st_ino = entry->d_ino;
    st.st_mode = static_cast<mode_t>(DTTOIF(entry->d_type));
    if (fill(buffer, entry->d_name, &st, 0, static_cast<fuse_fill_dir_flags>(0))) break;
  }
  return 0;
}
int ReleaseFolder(const char*, fuse_file_info* fi) {
  ::closedir(reinterpret_cast<DIR*>(fi->fh));
  return 0;
}
int SyncFolder(const char*, int, fuse_file_info* fi) {
  if (!Delay()) return -EINTR;
  return Result(::fsync(::dirfd(reinterpret_cast<DIR*>(fi->fh))));
}

void* Init(fuse_conn_info*, fuse_config* config) {
  config->use_ino = 1;
  // An interrupt of a request is told to the thread that serves it, by SIGUSR1 (Delay looks).
  config->intr = 1;
  config->intr_signal = SIGUSR1;
  // Every look at the file goes to the real folder, as on a disk shared with other programs.
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: slowsync_fs FOLDER MOUNTPOINT DELAY-MS [fuse options]\n");
    return 2;
  }
  Folder = ::open(argv[1], O_RDONLY | O_DIRECTORY);
  DelayMs = std::atoi(argv[3]);
  if (Folder < 0 || DelayMs < 0) {
    std::perror(argv[1]);
    return 2;
  }
  // The interrupt's signal only wakes the thread it is sent to.
  struct sigaction wake {};
  wake.sa_handler = [](int) {};
  sigaction(SIGUSR1, &wake, nullptr);
  fuse_operations ops{};
  ops.getattr = GetAttr;
  ops.readlink = ReadLink;
  ops.mkdir = MakeFolder;
  ops.unlink = Unlink;
  ops.rmdir = RemoveFolder;
  ops.symlink = SymLink;
  ops.rename = Rename;
  ops.link = Link;
  ops.chmod = ChangeMode;
  ops.chown = ChangeOwner;
  ops.truncate = Truncate;
  ops.open = Open;
  ops.read = Read;
  ops.write = Write;
  ops.statfs = StatFs;
  ops.release = Release;
  ops.fsync = Sync;
  ops.opendir = OpenFolder;
  ops.readdir = ReadFolder;
  ops.releasedir = ReleaseFolder;
  ops.fsyncdir = SyncFolder;
  ops.init = Init;
  ops.access = Access;
  ops.create = Create;
  ops.utimens = Times;
  // fuse_main: the mount point, then "-f" (in the foreground) and whatever options follow.
  std::vector<char*> args{argv[0], argv[2], const_cast<char*>("-f"), const_cast<char*>("-o"),
                          const_cast<char*>("default_permissions")};
  for (int i = 4; i < argc; ++i) args.push_back(argv[i]);
  return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}
