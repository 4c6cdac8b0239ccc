#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <string>

#include "FakeDisk.h"
#include "KillLoop.h"
#include "settings/SettingsFile.h"
#include "settings/SettingsIni.h"

extern char** environ;

// Paths in failure messages as text, not as arrays of 16-bit units.
void PrintTo(const QString& text, std::ostream* out) { *out << text.toStdString(); }

namespace {

// The game's load and save, on a path given as text.
void LoadSettings(TSettings& settings, const QString& path) {
  ::LoadSettings(settings, QFile::encodeName(path).toStdString());
}
bool SaveSettings(const TSettings& settings, const QString& path, const std::function<void()>& beforeReplace = {}) {
  return ::SaveSettings(settings, QFile::encodeName(path).toStdString(),
                        {.BeforeReplace = beforeReplace, .Replaced = nullptr});
}

std::string ReadBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<cannot be read>";
  const QByteArray b = f.readAll();
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

void WriteBytes(const QString& path, const std::string& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  ASSERT_EQ(f.write(bytes.data(), static_cast<qint64>(bytes.size())), static_cast<qint64>(bytes.size()));
}

// Every entry below `root` with what it holds: the whole disk state a save may touch.
std::map<QString, std::string> Snapshot(const QString& root) {
  std::map<QString, std::string> entries;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    entries[path] = info.isDir() ? "<folder>" : info.isFile() ? ReadBytes(path) : "<other>";
  }
  return entries;
}

TSettings Sample() {
  TSettings s;
  s.ComputerStarts = true;
  s.StrongMode = false;
  s.Language = 30;
  s.PlayerName = "J\xC3\xB6rg";
  s.ComputerWins = 3;
  s.PlayerWins = -4;
  s.Draws = 5;
  return s;
}

class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
  QString Root() const { return Dir.path(); }
  QString IniPath() const { return Dir.filePath("krakelino/KRK.Ini"); }

  QTemporaryDir Dir;
};

TEST_F(SettingsFile, LivesInTheConfigFolderAndIsMadeOnTheFirstSave) {
  const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
  const bool hadHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(Root()));

  EXPECT_EQ(SettingsFileName(), (Root() + "/krakelino/KRK.Ini").toStdString());
  TSettings s = Sample();
  LoadSettings(s, SettingsFileName());
  EXPECT_EQ(s, ReadSettings(""));
  EXPECT_FALSE(QFileInfo::exists(Root() + "/krakelino"));

  s = Sample();
  ASSERT_TRUE(SaveSettings(s, SettingsFileName()));
  EXPECT_EQ(ReadBytes(Root() + "/krakelino/KRK.Ini"), WriteSettings("", s));
  TSettings again;
  LoadSettings(again, SettingsFileName());
  EXPECT_EQ(again, s);

  if (hadHome) qputenv("XDG_CONFIG_HOME", oldHome);
  else qunsetenv("XDG_CONFIG_HOME");
}

// Sets environment variables for as long as it lives.
class TEnvironment {
 public:
  ~TEnvironment() {
    for (const auto& [name, value] : Saved_)
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
  }
  void Set(const std::string& name, const std::optional<std::string>& value) {
    if (!Saved_.count(name)) {
      const char* const old = std::getenv(name.c_str());
      Saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::optional<std::string>> Saved_;
};

// A configuration folder named with a byte that is no UTF-8 (a Latin-1 "ü", 0xFC), through
// XDG_CONFIG_HOME or through HOME: the file is saved into that very folder and loaded from it,
// and no folder named with a replacement character appears instead.
TEST_F(SettingsFile, AFolderNameThatIsNoUtf8IsTheFolderUsed) {
  const std::string root = QFile::encodeName(Root()).toStdString();
  struct TCase {
    const char* Variable;
    std::string Value;
    std::string File;
  };
  const TCase cases[] = {
      {"XDG_CONFIG_HOME", root + "/conf\xFC", root + "/conf\xFC/krakelino/KRK.Ini"},
      {"HOME", root + "/m\xFCller/", root + "/m\xFCller/.config/krakelino/KRK.Ini"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Variable);
    TEnvironment environment;
    environment.Set("XDG_CONFIG_HOME", std::nullopt);
    environment.Set(c.Variable, c.Value);
    EXPECT_EQ(SettingsFileName(), c.File);

    ASSERT_TRUE(SaveSettings(Sample(), SettingsFileName()));
    struct stat st {};
    EXPECT_EQ(::stat(c.File.c_str(), &st), 0) << "the file is not in the folder named";
    TSettings loaded;
    LoadSettings(loaded, SettingsFileName());
    EXPECT_EQ(loaded, Sample());
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    EXPECT_EQ(entry.path().native().find("\xEF\xBF\xBD"), std::string::npos) << entry.path().native();
}

// The XDG base-directory rules: a relative XDG_CONFIG_HOME is ignored, and a HOME that is unset,
// empty or relative gives way to the password database's home folder, which is asked only then.
// Where no absolute folder is found there is no file: nothing is read and nothing written.
TEST(SettingsFileName, FollowsTheXdgRules) {
  struct TCase {
    const char* ConfigHome;
    const char* Home;
    const char* PasswordHome;
    const char* File;  // "" for none
  };
  const TCase cases[] = {
      {"/x/conf", "/home/anna", "/pw", "/x/conf/krakelino/KRK.Ini"},
      {"/x/conf", nullptr, "/pw", "/x/conf/krakelino/KRK.Ini"},
      {"", "/home/anna", "/pw", "/home/anna/.config/krakelino/KRK.Ini"},
      {nullptr, "/home/anna//", "/pw", "/home/anna/.config/krakelino/KRK.Ini"},
      {"conf", "/home/anna", "/pw", "/home/anna/.config/krakelino/KRK.Ini"},
      {"./conf", "/home/anna", "/pw", "/home/anna/.config/krakelino/KRK.Ini"},
      {"~/conf", nullptr, "/pw/anna", "/pw/anna/.config/krakelino/KRK.Ini"},
      {nullptr, nullptr, "/pw/anna", "/pw/anna/.config/krakelino/KRK.Ini"},
      {nullptr, "", "/pw/anna/", "/pw/anna/.config/krakelino/KRK.Ini"},
      {nullptr, "anna", "/pw/anna", "/pw/anna/.config/krakelino/KRK.Ini"},
      {"", ".", "/pw/anna", "/pw/anna/.config/krakelino/KRK.Ini"},
      {nullptr, "/", "/pw", "/.config/krakelino/KRK.Ini"},
      {nullptr, nullptr, "", ""},
      {"conf", "", "relative/home", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string("XDG_CONFIG_HOME=") + (c.ConfigHome ? c.ConfigHome : "(unset)") +
                 " HOME=" + (c.Home ? c.Home : "(unset)") + " password home " + c.PasswordHome);
    int asked = 0;
    EXPECT_EQ(SettingsFileNameFor(c.ConfigHome, c.Home, [&] { return ++asked, std::string(c.PasswordHome); }), c.File);
    const bool homeUsable = (c.ConfigHome && c.ConfigHome[0] == '/') || (c.Home && c.Home[0] == '/');
    EXPECT_EQ(asked, homeUsable ? 0 : 1);
    // A reason why there is none exactly where there is none.
    EXPECT_EQ(WhyNoSettingsFileNameFor(c.ConfigHome, c.Home, std::string(c.PasswordHome), 7).empty(),
              std::string(c.File) != "");
  }
}

// Where there is no file, the line that tells of a refused save says why: what each variable and
// the password database lack.
TEST(SettingsFileName, WhereThereIsNoneItSaysWhy) {
  struct TCase {
    const char* ConfigHome;
    const char* Home;
    std::optional<std::string> PasswordHome;  // nothing: the user has no entry
    const char* Why;
  };
  const TCase cases[] = {
      {nullptr, nullptr, std::nullopt,
       "no home folder is known (XDG_CONFIG_HOME and HOME are unset and the user (uid 61235) has no entry in "
       "the password database)"},
      {"", "", std::nullopt,
       "no home folder is known (XDG_CONFIG_HOME and HOME are empty and the user (uid 61235) has no entry in "
       "the password database)"},
      {"conf", nullptr, "",
       "no home folder is known (XDG_CONFIG_HOME is not absolute, HOME is unset, and the password database "
       "gives the user (uid 61235) no home folder)"},
      {nullptr, "anna", "relative/home",
       "no home folder is known (XDG_CONFIG_HOME is unset, HOME is not absolute, and the password database "
       "gives the user (uid 61235) a home folder that is not absolute)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(WhyNoSettingsFileNameFor(c.ConfigHome, c.Home, c.PasswordHome, 61235), c.Why);
}

// With neither variable set, the file is in the home folder the password database gives for the
// user who runs the program, and a save goes there, not into the current folder or "/".
TEST_F(SettingsFile, WithoutHomeThePasswordDatabasesHomeIsUsed) {
  struct passwd* const user = ::getpwuid(::getuid());
  ASSERT_NE(user, nullptr);
  TEnvironment environment;
  environment.Set("XDG_CONFIG_HOME", "relative/config");
  environment.Set("HOME", std::nullopt);
  EXPECT_EQ(SettingsFileName(), std::string(user->pw_dir) + "/.config/krakelino/KRK.Ini");

  // A place that cannot be found is no file: its save is refused and writes nothing anywhere.
  const QString here = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(Root()));
  const bool saved = SaveSettings(Sample(), std::string());
  TSettings loaded = Sample();
  LoadSettings(loaded, std::string());
  QDir::setCurrent(here);
  EXPECT_FALSE(saved);
  EXPECT_EQ(loaded, ReadSettings(""));
  EXPECT_TRUE(Snapshot(Root()).empty());
}

TEST_F(SettingsFile, SaveReadsTheFileAsItIsRightBeforeWriting) {
  const std::string first = "; mine\n[Config]\nStart=0\n";
  WriteBytes(IniPath(), first);
  TSettings s;
  LoadSettings(s, IniPath());

  const std::string meanwhile = first + "[Other]\nkept=yes\n";
  WriteBytes(IniPath(), meanwhile);
  s.PlayerWins = 9;
  ASSERT_TRUE(SaveSettings(s, IniPath()));
  EXPECT_EQ(ReadBytes(IniPath()), WriteSettings(meanwhile, s));
  EXPECT_EQ(Snapshot(Root()).size(), 2u) << "a temporary file was left behind";
}

// Two runs load the same file and change different things; whichever saves last decides all
// seven values, and what a third program added in between stays.
TEST_F(SettingsFile, TheRunThatSavesLastDecidesAllSeven) {
  for (const bool firstSavesLast : {false, true}) {
    WriteBytes(IniPath(), WriteSettings("", Sample()));
    TSettings a, b;
    LoadSettings(a, IniPath());
    LoadSettings(b, IniPath());
    a.ComputerWins += 1, a.PlayerName = "Anna";
    b.Draws += 1, b.Language = 0;

    TSettings& early = firstSavesLast ? b : a;
    TSettings& late = firstSavesLast ? a : b;
    ASSERT_TRUE(SaveSettings(early, IniPath()));
    const std::string added = ReadBytes(IniPath()) + "[Other]\r\nx=1\r\n";
    WriteBytes(IniPath(), added);
    ASSERT_TRUE(SaveSettings(late, IniPath()));

    TSettings stored;
    LoadSettings(stored, IniPath());
    EXPECT_EQ(stored, late) << "first saves last: " << firstSavesLast;
    EXPECT_EQ(ReadBytes(IniPath()), WriteSettings(added, late));
  }
}

TEST_F(SettingsFile, LoadGivesTheDefaultsForWhatIsNoFile) {
  const QString folder = Dir.filePath("krakelino/KRK.Ini");
  ASSERT_TRUE(QDir().mkpath(folder));
  TSettings s = Sample();
  LoadSettings(s, folder);
  EXPECT_EQ(s, ReadSettings(""));

  const QString pipe = Dir.filePath("pipe");
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  s = Sample();
  LoadSettings(s, pipe);  // must not wait for a writer
  EXPECT_EQ(s, ReadSettings(""));
}

struct TFault {
  const char* What;
  std::function<QString(const QString& root)> Prepare;  // returns the path to save to
  std::function<void(const QString& root)> BeforeReplace;
  TSettings Settings = Sample();
};

TSettings SampleNamed(const char* name) {
  TSettings s = Sample();
  s.PlayerName = name;
  return s;
}

const std::string kOld = "[Config]\r\nStart=0\r\n; keep me\r\n";

const TFault kFaults[] = {
    {"the folder path runs through a regular file",
     [](const QString& root) {
       WriteBytes(root + "/krakelino", "a file, not a folder");
       return root + "/krakelino/KRK.Ini";
     },
     {}},
    {"the file is a folder with something in it",
     [](const QString& root) {
       WriteBytes(root + "/krakelino/KRK.Ini/inside", "x");
       return root + "/krakelino/KRK.Ini";
     },
     {}},
    {"the file is a pipe",
     [](const QString& root) {
       QDir().mkpath(root + "/krakelino");
       ::mkfifo(QFile::encodeName(root + "/krakelino/KRK.Ini").constData(), 0600);
       return root + "/krakelino/KRK.Ini";
     },
     {}},
    {"the rename fails: a folder took the file's place",
     [](const QString& root) {
       WriteBytes(root + "/krakelino/KRK.Ini", kOld);
       return root + "/krakelino/KRK.Ini";
     },
     [](const QString& root) {
       QFile::remove(root + "/krakelino/KRK.Ini");
       WriteBytes(root + "/krakelino/KRK.Ini/inside", "x");
     }},
    {"the name holds a character the file cannot hold",
     [](const QString& root) {
       WriteBytes(root + "/krakelino/KRK.Ini", kOld);
       return root + "/krakelino/KRK.Ini";
     },
     {},
     SampleNamed("\xCE\xA9mega")},
};

// A refused save says so and leaves the disk as it found it, without a temporary file.
TEST_F(SettingsFile, ARefusedSaveChangesNothingOnDisk) {
  for (const TFault& fault : kFaults) {
    SCOPED_TRACE(fault.What);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = fault.Prepare(dir.path());
    std::map<QString, std::string> before = Snapshot(dir.path());
    const bool saved = SaveSettings(fault.Settings, path, [&] {
      if (!fault.BeforeReplace) return;
      fault.BeforeReplace(dir.path());
      before = Snapshot(dir.path());
      // less the save's own new file, which must be gone once the save has failed
      std::erase_if(before, [&](const auto& entry) { return entry.first.startsWith(path + "."); });
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(Snapshot(dir.path()), before);
  }
}

// The file as a player's long-kept KRK.Ini may be: the seven keys after `foreignBytes` of
// other lines.
std::string OldFileOf(std::size_t foreignBytes) {
  std::string foreign = "; by hand\r\n[Fenster]\r\n";
  for (int n = 0; foreign.size() < foreignBytes; ++n)
    foreign += "Zeile" + std::to_string(n) + "=" + std::string(40, 'w') + "\r\n";
  return WriteSettings(foreign, ReadSettings(""));
}

struct TDiskCase {
  const char* What;
  std::size_t ForeignBytes;  // of the old file, which the new one outgrows by a few bytes
  std::size_t FreeBytes;     // what the disk takes before it is full
  int SyncError = 0;         // what the sync of the new file reports, when not 0
};

// Either side of the 16 KiB a buffered writer holds back until it flushes.
const TDiskCase kDiskCases[] = {
    {"a small file, the disk already full", 0, 0},
    {"a small file, the disk full after 100 bytes", 0, 100},
    {"a file over 16 KiB, the disk already full", 40000, 0},
    {"a file over 16 KiB, the disk full after 4 KiB", 40000, 4096},
    {"a file over 16 KiB, the disk full a few bytes before its end", 40000, 40000},
    {"a small file, all written but the sync finds the disk full", 0, 1 << 20, ENOSPC},
    {"a file over 16 KiB, all written but the sync reports an I/O error", 40000, 1 << 20, EIO},
};

// A save onto a disk that runs full is refused, and the old file stays whole, with no trace of
// the new one.
TEST_F(SettingsFile, AFullDiskRefusesTheSaveAndKeepsTheOldFile) {
  for (const TDiskCase& c : kDiskCases) {
    SCOPED_TRACE(c.What);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("krakelino/KRK.Ini");
    const std::string old = OldFileOf(c.ForeignBytes);
    WriteBytes(path, old);
    const std::map<QString, std::string> before = Snapshot(dir.path());
    const std::string folder =
        QFile::encodeName(QFileInfo(dir.path() + "/krakelino").canonicalFilePath()).toStdString();

    FakeDisk::Fill(folder, c.FreeBytes);
    if (c.SyncError) FakeDisk::FailSync(folder, c.SyncError, true, false);
    const bool saved = SaveSettings(Sample(), path);
    const int refusedWrites = FakeDisk::RefusedWrites();
    FakeDisk::Clear();

    EXPECT_FALSE(saved);
    if (!c.SyncError) {
      EXPECT_GT(refusedWrites, 0) << "the disk never ran full";
    }
    EXPECT_EQ(Snapshot(dir.path()), before);
    EXPECT_EQ(ReadBytes(path), old);

    // With room again, the same save goes through.
    ASSERT_TRUE(SaveSettings(Sample(), path));
    EXPECT_EQ(ReadBytes(path), WriteSettings(old, Sample()));
  }
}

// While it lives, root meets permission bits as any user does: the rights to pass over them
// are taken out of the thread's effective set, and put back at the end.
class TPermissionBitsApply {
 public:
  TPermissionBitsApply() {
    if (::syscall(SYS_capget, &Header_, Saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {Saved_[0], Saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    Reduced_ = ::syscall(SYS_capset, &Header_, reduced) == 0;
  }
  ~TPermissionBitsApply() {
    if (Reduced_) ::syscall(SYS_capset, &Header_, Saved_);
  }

 private:
  __user_cap_header_struct Header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct Saved_[2]{};
  bool Reduced_ = false;
};

// Once the new file has taken the old one's place the save has worked: a folder that cannot
// be opened for syncing (write and search rights, no read right) does not make it a refusal.
TEST_F(SettingsFile, AFolderWithoutReadRightStillTakesTheSave) {
  WriteBytes(IniPath(), kOld);
  const QByteArray folder = QFile::encodeName(Root() + "/krakelino");
  ASSERT_EQ(::chmod(folder.constData(), 0333), 0);
  bool saved = false;
  {
    const TPermissionBitsApply asAUser;
    const int probe = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    if (probe >= 0) ::close(probe);
    EXPECT_LT(probe, 0) << "the folder can be read after all";
    saved = SaveSettings(Sample(), IniPath());
  }
  ::chmod(folder.constData(), 0755);
  EXPECT_TRUE(saved);
  EXPECT_EQ(ReadBytes(IniPath()), WriteSettings(kOld, Sample()));
}

// An error of the disk while the folder is synced is reported, though the file is in place.
TEST_F(SettingsFile, AnErrorInSyncingTheFolderIsReported) {
  WriteBytes(IniPath(), kOld);
  FakeDisk::FailSync(QFile::encodeName(QFileInfo(Root() + "/krakelino").canonicalFilePath()).toStdString(), EIO, false,
                     true);
  const bool saved = SaveSettings(Sample(), IniPath());
  FakeDisk::Clear();
  EXPECT_FALSE(saved);
}

// A file of `size` bytes holding `settings` and, before them, a comment line as long as needed.
std::string FileOfSize(std::size_t size, const TSettings& settings) {
  const auto comment = [](std::size_t n) { return "; " + std::string(n, 'x') + "\r\n"; };
  const std::size_t bare = WriteSettings(comment(0), settings).size();
  EXPECT_GE(size, bare);
  return WriteSettings(comment(size - bare), settings);
}

// A file far larger than any the program writes is neither read nor written over: its values
// take their defaults and the save is refused. One of exactly the largest size is read and
// saved as any other.
TEST_F(SettingsFile, AFileOverTheSizeLimitIsNeitherReadNorWritten) {
  TSettings stored = Sample();
  stored.ComputerWins = 7;
  for (const std::size_t size : {kMaxSettingsFileBytes, kMaxSettingsFileBytes + 1}) {
    SCOPED_TRACE(size);
    const bool tooLarge = size > kMaxSettingsFileBytes;
    std::string bytes = FileOfSize(size, stored);
    ASSERT_EQ(bytes.size(), size);
    WriteBytes(IniPath(), bytes);

    TSettings loaded;
    LoadSettings(loaded, IniPath());
    EXPECT_EQ(loaded.ComputerWins, tooLarge ? 0 : 7);
    EXPECT_EQ(SaveSettings(Sample(), IniPath()), !tooLarge);  // the same length as the file's
    const std::string after = ReadBytes(IniPath());
    if (tooLarge) EXPECT_TRUE(after == bytes) << "the file changed";
    else EXPECT_TRUE(after == WriteSettings(bytes, Sample())) << "the file was not saved";
    bytes.clear();
    EXPECT_EQ(Snapshot(Root()).size(), 2u) << "a temporary file was left behind";
  }
}

// What the game writes it can read back: a save that would make a file near the limit larger
// than a load reads is refused, and the file stays as it was, readable. One that stays within
// the limit, to the byte, is made.
TEST_F(SettingsFile, ASaveNeverMakesAFileTooLargeToRead) {
  struct TCase {
    const char* What;
    std::int32_t Wins;  // Sample() has 3: each more digit is one more byte
    bool Saved;
  };
  const TCase cases[] = {
      {"the file grows to the limit", 33, true},
      {"the file would grow one byte over the limit", 333, false},
      {"the file shrinks", 3, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    std::string bytes = FileOfSize(kMaxSettingsFileBytes - 1, Sample());
    WriteBytes(IniPath(), bytes);
    TSettings next = Sample();
    next.ComputerWins = c.Wins;

    EXPECT_EQ(SaveSettings(next, IniPath()), c.Saved);
    const std::string after = ReadBytes(IniPath());
    EXPECT_LE(after.size(), kMaxSettingsFileBytes);
    EXPECT_TRUE(after == (c.Saved ? WriteSettings(bytes, next) : bytes))
        << "the file holds " << after.size() << " bytes";
    TSettings loaded;
    LoadSettings(loaded, IniPath());
    EXPECT_EQ(loaded, c.Saved ? next : Sample());
    bytes.clear();
    EXPECT_EQ(Snapshot(Root()).size(), 2u) << "a temporary file was left behind";
  }
}

// Run as root over a user's file, as with sudo -E, the save leaves the file the user's: owner,
// group and permissions as they were.
TEST_F(SettingsFile, ASaveAsRootKeepsTheFilesOwnerAndPermissions) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the file to another user";
  WriteBytes(IniPath(), kOld);
  const QByteArray path = QFile::encodeName(IniPath());
  ASSERT_EQ(::chown(path.constData(), 12345, 12345), 0);
  ASSERT_EQ(::chmod(path.constData(), 0640), 0);

  ASSERT_TRUE(SaveSettings(Sample(), IniPath()));
  struct stat st {};
  ASSERT_EQ(::stat(path.constData(), &st), 0);
  EXPECT_EQ(st.st_uid, 12345u);
  EXPECT_EQ(st.st_gid, 12345u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(IniPath()), WriteSettings(kOld, Sample()));
}

// Starts the kill-loop helper on `path` with `option` (or none); returns its process id once it
// has written its first byte, or 0 when it ended before that.
pid_t StartKillHelper(const std::string& path, const char* option = nullptr) {
  int out[2];
  if (::pipe(out) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  char* args[] = {const_cast<char*>(KRK_KILL_HELPER), const_cast<char*>(path.c_str()), const_cast<char*>(option),
                  nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, KRK_KILL_HELPER, &actions, nullptr, args, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  char first = 0;
  const bool started = spawned == 0 && ::read(out[0], &first, 1) == 1;
  ::close(out[0]);
  if (spawned == 0 && !started) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  return started ? child : 0;
}

void KillAndWait(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

// A child saves over and over and is killed at random moments; every time the file must hold
// one whole set of seven values, no older than the one before, with the other lines as they were.
TEST_F(SettingsFile, AKilledSaveLeavesTheOldOrTheNewFileWhole) {
  constexpr int kKills = 200;
  const std::string foreign = "; written by hand\r\n[Fenster]\r\nLinks=10\r\n";
  const std::string initial = WriteSettings(foreign, KillLoopSettings(0));
  WriteBytes(IniPath(), initial);
  const std::string path = QFile::encodeName(IniPath()).toStdString();

  std::mt19937 random(20240611u);
  std::uniform_int_distribution<int> pause(0, 4000);  // microseconds after the first save
  std::int32_t last = 0;
  int damaged = 0;
  for (int kill = 0; kill < kKills; ++kill) {
    const pid_t child = StartKillHelper(path);
    ASSERT_NE(child, 0) << "the helper ended before its first save";
    ::usleep(static_cast<useconds_t>(pause(random)));
    KillAndWait(child);

    const std::string bytes = ReadBytes(IniPath());
    const TSettings stored = ReadSettings(bytes);
    const std::int32_t n = stored.ComputerWins;
    if (n < last || bytes != WriteSettings(foreign, KillLoopSettings(n))) {
      ++damaged;
      ADD_FAILURE() << "kill " << kill << " left:\n" << bytes;
    }
    last = std::max(last, n);
  }

  const auto leftovers = [&] {
    int n = 0;
    for (const QString& name :
         QDir(Root() + "/krakelino").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
      if (name != "KRK.Ini") ++n;
    return n;
  };
  const int left = leftovers();
  // The next save removes what the killed ones left.
  ASSERT_TRUE(SaveSettings(KillLoopSettings(last + 1), IniPath()));
  std::cout << "kill loop: " << kKills << " kills tried, " << damaged << " files damaged, " << last << " saves done, "
            << left << " temporary files left by interrupted saves, " << leftovers() << " after the next save\n";
  EXPECT_EQ(damaged, 0);
  EXPECT_GE(last, kKills);  // every child saved at least once before it was killed
  EXPECT_EQ(leftovers(), 0);
  EXPECT_EQ(ReadBytes(IniPath()), WriteSettings(foreign, KillLoopSettings(last + 1)));
}

// The worst moment for a kill: the new file is whole and named, not yet in place. While that save
// goes on in another run, a save of this one leaves its file alone; once it is killed, the next
// save removes what it left.
TEST_F(SettingsFile, TheNextSaveRemovesWhatASaveKilledBeforeTheRenameLeft) {
  const std::string initial = WriteSettings("", KillLoopSettings(0));
  WriteBytes(IniPath(), initial);
  const QString folder = Root() + "/krakelino";
  const auto others = [&] {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.removeAll("KRK.Ini");
    return names;
  };
  const pid_t child = StartKillHelper(QFile::encodeName(IniPath()).toStdString(), "--hold");
  ASSERT_NE(child, 0) << "the helper ended before its save was half done";
  const QStringList held = others();
  ASSERT_EQ(held.size(), 1) << held.join(' ').toStdString();

  const bool savedMeanwhile = SaveSettings(KillLoopSettings(5), IniPath());
  const QStringList meanwhile = others();
  KillAndWait(child);
  EXPECT_TRUE(savedMeanwhile);
  EXPECT_EQ(meanwhile, held) << "the file of a save going on was removed";
  EXPECT_EQ(ReadBytes(QDir(folder).filePath(held.value(0))), WriteSettings(initial, KillLoopSettings(1)));
  EXPECT_EQ(ReadBytes(IniPath()), WriteSettings(initial, KillLoopSettings(5)));

  ASSERT_TRUE(SaveSettings(KillLoopSettings(6), IniPath()));
  EXPECT_TRUE(others().isEmpty()) << others().join(' ').toStdString();
  EXPECT_EQ(ReadBytes(IniPath()), WriteSettings(initial, KillLoopSettings(6)));
}

// Holds a lock of fcntl's kind on the file at `path` from another process, as a program that locks
// the POSIX way would, until KillAndWait; 0 when it could not.
pid_t HoldFcntlLock(const QString& path) {
  int ready[2];
  if (::pipe(ready) != 0) return 0;
  const QByteArray name = QFile::encodeName(path);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(ready[0]);
    const int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) ::_exit(1);
    (void)!::write(ready[1], "1", 1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  char byte = 0;
  const bool held = child > 0 && ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  if (child > 0 && !held) ::waitpid(child, nullptr, 0);
  return held ? child : 0;
}

// The new files that killed saves left beside KRK.Ini are removed, by a save and by the start's
// clean-up alike, and only those: regular files of the game's own user, with no other name, that
// no one holds. The one that a save going on holds (flock-locked, here by this test as another run
// would), one that another program holds with a lock of fcntl's kind, another user's, the name of
// a file that has other names, and whatever only looks alike, stay. Run as root, "another user"
// is any uid but 0.
TEST_F(SettingsFile, OnlyTheNewFilesOfKilledSavesAreRemoved) {
  const bool root = ::geteuid() == 0;
  const QString folder = Root() + "/krakelino/";
  enum TKind { Plain, FlockHeld, FcntlHeld, Others, HardLink, Folder, SymLink };
  struct TEntry {
    const char* Name;
    TKind Kind;
    bool Stays;
  };
  const TEntry entries[] = {
      {"KRK.Ini.Ab3dE9.new", Plain, false},     // a killed save's
      {"KRK.Ini.zzzzzz.new", Plain, false},     // another
      {"KRK.Ini.Locked.new", FlockHeld, true},  // a save going on
      {"KRK.Ini.FcntlL.new", FcntlHeld, true},  // held by a program that locks the POSIX way
      {"KRK.Ini.Others.new", Others, true},     // another user's, 0600
      {"KRK.Ini.HardLn.new", HardLink, true},   // a second name of a file elsewhere
      {"KRK.Ini.backup", Plain, true},          // the player's own copy
      {"KRK.Ini.bak", Plain, true},
      {"KRK.Ini.backup1.new", Plain, true},
      {"KRK.Ini.back-u.new", Plain, true},
      {"KRK.Ini.Ab3dE9.ne", Plain, true},
      {"krk.ini.Ab3dE9.new", Plain, true},
      {"KRK.Ini.Folder.new", Folder, true},
      {"KRK.Ini.Linked.new", SymLink, true},
  };
  struct TCleanUp {
    const char* Name;
    std::function<bool()> Run;
    std::string Ini;  // KRK.Ini after it
  };
  const TCleanUp cleanUps[] = {
      {"a save", [&] { return SaveSettings(Sample(), IniPath()); }, WriteSettings(kOld, Sample())},
      {"the start's clean-up",
       [&] { return RemoveStaleNewSettingsFiles(QFile::encodeName(IniPath()).toStdString()), true; }, kOld},
  };
  for (const TCleanUp& cleanUp : cleanUps) {
    SCOPED_TRACE(cleanUp.Name);
    ASSERT_TRUE(QDir(Root()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(Root()));
    WriteBytes(IniPath(), kOld);
    WriteBytes(Root() + "/elsewhere", "a file a link points to");
    int held = -1;
    pid_t holder = 0;
    for (const TEntry& e : entries) {
      const QString path = folder + e.Name;
      const QByteArray name = QFile::encodeName(path);
      if (e.Kind == Others && !root) continue;
      if (e.Kind == Folder) {
        ASSERT_TRUE(QDir().mkpath(path));
      } else if (e.Kind == SymLink) {
        ASSERT_TRUE(QFile::link(Root() + "/elsewhere", path));
      } else if (e.Kind == HardLink) {
        ASSERT_EQ(::link(QFile::encodeName(Root() + "/elsewhere").constData(), name.constData()), 0);
      } else {
        WriteBytes(path, "one of the files beside KRK.Ini");
      }
      if (e.Kind == FlockHeld) {
        held = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
      }
      if (e.Kind == FcntlHeld) {
        holder = HoldFcntlLock(path);
        ASSERT_NE(holder, 0);
      }
      if (e.Kind == Others) {
        ASSERT_EQ(::chmod(name.constData(), 0600), 0);
        ASSERT_EQ(::chown(name.constData(), 4711, 4711), 0);
      }
    }

    EXPECT_TRUE(cleanUp.Run());
    ::close(held);
    if (holder > 0) KillAndWait(holder);
    for (const TEntry& e : entries)
      if (e.Kind != Others || root) {
        EXPECT_EQ(QFileInfo::exists(folder + e.Name), e.Stays) << e.Name;
      }
    EXPECT_EQ(ReadBytes(Root() + "/elsewhere"), "a file a link points to");
    EXPECT_EQ(ReadBytes(IniPath()), cleanUp.Ini);
  }
}

// KRK.Ini, or the folder krakelino above it, as a symbolic link. A save goes through it, keeping
// the link, only where the link, what it leads to and that one's folder all belong to the user the
// game runs as, as a dotfile manager sets it up; anything else is refused with the target as it
// was. A dangling link is refused and no folder is made for it. The configuration folder itself
// (here the test's folder) is the user's choice, taken as it is. Run as root, "another user" is
// any uid but 0: a root game over a user's folder must not write through the user's link to a
// file or folder of root's.
// The rule for links holds for the game's own parts alone, the folder krakelino and the file:
// a configuration folder reached through a link of another user (a system's /home that leads
// elsewhere, say) is the user's choice, and saves go there as they would anywhere.
TEST_F(SettingsFile, TheFoldersAboveTheGamesOwnAreTakenAsTheyStand) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a link to another user";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString real = dir.path() + "/real", config = dir.path() + "/config";
  ASSERT_TRUE(QDir().mkpath(real));
  const QByteArray link = QFile::encodeName(config);
  ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), link.constData()), 0);
  ASSERT_EQ(::lchown(link.constData(), 4711, 4711), 0);
  const std::string file = (config + "/" + kSettingsFilePlace).toStdString();
  ASSERT_TRUE(SaveSettings(Sample(), file));
  EXPECT_EQ(ReadBytes(real + "/" + kSettingsFilePlace), WriteSettings("", Sample()));
}

TEST_F(SettingsFile, ALinkIsWrittenThroughOnlyWhenAllOfItIsTheUsers) {
  const uid_t other = ::geteuid() == 0 ? 4711 : 0;
  struct TCase {
    const char* Name;
    const char* Target;  // the link's text, from the link's folder
    bool FolderLink;     // krakelino is the link, to the folder dotfiles; else KRK.Ini, to dotfiles/KRK.Ini
    bool OtherLink, OtherTarget, OtherFolder, Dangling;
    bool Saved;
  };
  const TCase cases[] = {
      {"the user's own link to the user's own file", "../dotfiles/KRK.Ini", false, false, false, false, false, true},
      {"the same as an absolute link", nullptr, false, false, false, false, false, true},
      {"a link of another user", "../dotfiles/KRK.Ini", false, true, false, false, false, false},
      {"a link to another user's file", "../dotfiles/KRK.Ini", false, false, true, false, false, false},
      {"a link into another user's folder", "../dotfiles/KRK.Ini", false, false, false, true, false, false},
      {"a dangling link", "../nowhere/deeper/KRK.Ini", false, false, false, false, true, false},
      {"the user's own link to the user's own folder", "dotfiles", true, false, false, false, false, true},
      {"the same as an absolute folder link", nullptr, true, false, false, false, false, true},
      {"another user's link to a folder only its owner may enter", "dotfiles", true, true, false, false, false, false},
      {"a link to another user's folder", "dotfiles", true, false, true, false, false, false},
      {"a folder link into another user's folder", "dotfiles", true, false, false, true, false, false},
      {"a dangling folder link", "nowhere/deeper", true, false, false, false, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path();
    // What the link is, what it leads to (the file, or the folder that holds KRK.Ini), and that
    // one's folder.
    const QString dotfiles = home + "/dotfiles", file = dotfiles + "/KRK.Ini";
    const QString link = c.FolderLink ? home + "/krakelino" : home + "/krakelino/KRK.Ini";
    const QString target = c.FolderLink ? dotfiles : file;
    const QString folder = c.FolderLink ? home : dotfiles;
    if (!c.Dangling) WriteBytes(file, kOld);
    if (!c.FolderLink) {
      ASSERT_TRUE(QDir().mkpath(home + "/krakelino"));
    }
    const QByteArray text = c.Target ? QByteArray(c.Target) : QFile::encodeName(target);
    const QByteArray linkName = QFile::encodeName(link);
    ASSERT_EQ(::symlink(text.constData(), linkName.constData()), 0);
    const bool needsOther = c.OtherLink || c.OtherTarget || c.OtherFolder;
    if (needsOther && ::geteuid() != 0) {
      std::cout << "skipped (needs root, to give a file to another user): " << c.Name << "\n";
      continue;
    }
    if (c.OtherLink) {
      ASSERT_EQ(::lchown(linkName.constData(), other, other), 0);
      // Where it leads, only the game's user may enter.
      if (c.FolderLink) {
        ASSERT_EQ(::chmod(QFile::encodeName(dotfiles).constData(), 0700), 0);
      }
    }
    if (c.OtherTarget) {
      ASSERT_EQ(::chown(QFile::encodeName(target).constData(), other, other), 0);
    }
    if (c.OtherFolder) {
      ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), other, other), 0);
    }
    const std::map<QString, std::string> before = Snapshot(home);

    EXPECT_EQ(SaveSettings(Sample(), home + "/krakelino/KRK.Ini"), c.Saved);
    EXPECT_TRUE(QFileInfo(link).isSymLink()) << "the link was replaced";
    if (c.Saved) {
      EXPECT_EQ(ReadBytes(file), WriteSettings(kOld, Sample()));
      EXPECT_EQ(QDir(dotfiles).entryList(QDir::Files | QDir::Hidden), QStringList{"KRK.Ini"});
    } else {
      EXPECT_EQ(Snapshot(home), before) << "a refused save changed the disk";
      EXPECT_FALSE(QFileInfo::exists(home + "/nowhere")) << "a folder was made for a dangling link";
    }
  }
}

}  // namespace
