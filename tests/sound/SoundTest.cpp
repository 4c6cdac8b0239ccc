// The sounds through SDL's disk driver, which writes what the device would play to a file (one
// file a device: each opening starts it afresh).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "sound/SdlSound.h"

namespace {

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/krk-sound-" + std::to_string(getpid()) + "-" + name;
}

// Until the sound has played out and its device is closed again.
void WaitUntilPlayed(const TSdlSound& sound) {
  ASSERT_TRUE(sound.WaitUntilQuiet(std::chrono::seconds(30))) << "the sound never ends";
}

// The span from the first to the last sample that is not silence (128), in samples.
std::size_t SoundSpan(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
  std::size_t first = bytes.size(), last = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] < 126 || bytes[i] > 130) first = std::min(first, i), last = i;
  return first > last ? 0 : last - first + 1;
}

struct Disk {
  std::string path;
  explicit Disk(const char* name, const char* delay) : path(TempPath(name)) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", delay, 1);
  }
  ~Disk() { std::remove(path.c_str()); }
};

}  // namespace

// Every sound opens a device of its own and closes it once played out; each plays whole, the
// first after the device was closed as well as the very first.
TEST(SoundTest, PlaysEachSoundWholeOnADeviceOfItsOwnAndNothingForAnUnknownName) {
  Disk disk("whole", "1");
  {
    TSdlSound sound;
    sound.Prepare();
    EXPECT_TRUE(sound.WaitUntilQuiet(std::chrono::seconds(5)));
    sound.Play("NO_SUCH_SOUND");
    WaitUntilPlayed(sound);
    EXPECT_EQ(sound.DevicesOpened(), 0) << "neither getting ready nor an unknown name opens a device";

    const struct {
      const char* name;
      std::size_t samples;
    } sounds[] = {{"SND_SHIT", 38194u}, {"SND_FUNKY", 63297u}};
    int opened = 0;
    for (const auto& s : sounds) {
      SCOPED_TRACE(s.name);
      sound.Play(s.name);
      WaitUntilPlayed(sound);
      EXPECT_EQ(sound.DevicesOpened(), ++opened) << "the device closes after each sound";
      const std::size_t span = SoundSpan(disk.path);
      EXPECT_LE(span, s.samples);
      EXPECT_GT(span, s.samples * 9 / 10) << "the whole sound";
    }
    EXPECT_TRUE(sound.Close(std::chrono::seconds(5))) << "a device that answers closes";
  }
  EXPECT_FALSE(TSdlSound::AnyLeftOpen());
}

TEST(SoundTest, ADeviceOfAnotherRateGetsTheSoundConverted) {
  Disk disk("converted", "1");
  {
    TSdlSound sound(44100);
    sound.Prepare();
    sound.Play("SND_SHIT");
    WaitUntilPlayed(sound);
    EXPECT_EQ(sound.DevicesOpened(), 1);
  }
  const std::size_t span = SoundSpan(disk.path);
  EXPECT_LE(span, 2 * 38194u);
  EXPECT_GT(span, 2 * 38194u * 9 / 10) << "the same 1.73 s at twice the rate";
}

TEST(SoundTest, ANewSoundCutsOffTheOneStillPlaying) {
  Disk disk("cut", "");  // the driver's own pace: close to real time
  unsetenv("SDL_DISKAUDIODELAY");
  {
    TSdlSound sound;
    sound.Prepare();
    sound.Play("SND_SHIT");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well inside the first sound
    sound.Play("SND_FUNKY");
    WaitUntilPlayed(sound);
    EXPECT_EQ(sound.DevicesOpened(), 1) << "the second sound goes to the device still open";
  }
  const std::size_t span = SoundSpan(disk.path);
  EXPECT_GE(span, 63297u * 9 / 10);
  EXPECT_LT(span, 38194u + 63297u - 15000u) << "the first sound must not play to its end";
}

TEST(SoundTest, WithoutAnAudioDeviceNothingPlaysAndNothingFails) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  TSdlSound sound;
  sound.Prepare();
  sound.Play("SND_FUNKY");
  WaitUntilPlayed(sound);
  EXPECT_EQ(sound.DevicesOpened(), 0);
  sound.Play("SND_FUNKY");  // and again: no device is not a state that sticks or breaks
  WaitUntilPlayed(sound);
  EXPECT_TRUE(sound.Close(std::chrono::seconds(5)));
}

namespace {

// Standard error into a file while it lives: what the process says there, from any thread.
class TStderrCapture {
 public:
  explicit TStderrCapture(std::string path) : Path_(std::move(path)) {
    std::fflush(stderr);
    Saved_ = dup(2);
    std::FILE* file = std::fopen(Path_.c_str(), "w");
    if (file) {
      dup2(fileno(file), 2);
      std::fclose(file);
    }
  }
  ~TStderrCapture() {
    Restore();
    std::remove(Path_.c_str());
  }
  // Standard error back where it was; the lines said meanwhile.
  std::vector<std::string> Restore() {
    if (Saved_ >= 0) {
      std::fflush(stderr);
      dup2(Saved_, 2);
      close(Saved_);
      Saved_ = -1;
    }
    std::vector<std::string> lines;
    std::ifstream in(Path_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::string Path_;
  int Saved_ = -1;
};

}  // namespace

// No sound server and no sound card, with SDL left to choose its driver: it goes on to ALSA,
// whose library has its own lines to say about the card it cannot find, for every sound. The
// player reads one line in the whole run, the game's own.
TEST(SoundTest, WithoutAServerOrACardOneLineSaysTheGamePlaysSilently) {
  const std::string dir = TempPath("nocard");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string config = dir + "/client.conf";
  std::FILE* conf = std::fopen(config.c_str(), "w");
  ASSERT_TRUE(conf);
  std::fputs("autospawn = no\n", conf);
  std::fclose(conf);
  unsetenv("SDL_AUDIODRIVER");
  // No server: its socket is not there, and none is started in its place; no desktop's sound
  // of another kind is reached through the runtime folder either.
  setenv("PULSE_SERVER", ("unix:" + dir + "/no-server").c_str(), 1);
  setenv("PULSE_CLIENTCONFIG", config.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  // No card: ALSA's own configuration, sent to a card that no machine has.
  setenv("ALSA_CARD", "KrkNoSuchCard", 1);
  std::vector<std::string> lines;
  {
    TStderrCapture said(dir + "/stderr");
    TSdlSound sound;
    sound.Prepare();
    for (const char* name : {"SND_FUNKY", "SND_SHIT", "SND_FUNKY"}) {
      sound.Play(name);
      WaitUntilPlayed(sound);
    }
    EXPECT_EQ(sound.DevicesOpened(), 0);
    EXPECT_TRUE(sound.Close(std::chrono::seconds(5)));
    lines = said.Restore();
  }
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  ASSERT_EQ(lines.size(), 1u) << all;
  EXPECT_NE(lines[0].find("plays silently"), std::string::npos) << all;
  EXPECT_NE(lines[0].find("no sound server"), std::string::npos) << all;
  std::remove(config.c_str());
  rmdir(dir.c_str());
}

TEST(SoundTest, PlayBeforePrepareIsSilent) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TSdlSound sound;
  sound.Play("SND_SHIT");  // start-up has not readied the sound yet
  sound.Prepare();
  WaitUntilPlayed(sound);
  EXPECT_EQ(sound.DevicesOpened(), 0);
}

// In a child of the death test: no thread to be had (no address space left for its stack).
[[noreturn]] void PlayWithoutAThread() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long kib = 0;
  while (status >> key && key != "VmSize:") status.ignore(1 << 10, '\n');
  status >> kib;
  const rlim_t limit = static_cast<rlim_t>(kib + 1024) * 1024;  // 1 MiB more than now
  const rlimit low{limit, limit};
  if (kib == 0 || setrlimit(RLIMIT_AS, &low) != 0) std::_Exit(3);
  try {
    std::thread([] {}).join();
    std::_Exit(4);  // threads can still be made: the limit proves nothing
  } catch (const std::system_error&) {
  }
  TSdlSound sound;
  sound.Prepare();
  sound.Play("SND_SHIT");
  const bool quiet = sound.WaitUntilQuiet(std::chrono::seconds(1));
  std::_Exit(quiet && sound.DevicesOpened() == 0 && sound.Close(std::chrono::seconds(1)) ? 0 : 5);
}

// No sound then, and no abort from the std::system_error of std::thread.
TEST(SoundTestDeathTest, NoThreadForTheSoundMeansSilence) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EXIT(PlayWithoutAThread(), ::testing::ExitedWithCode(0), "");
}

// A sound server that takes the connection and never answers, as one stopped with SIGSTOP
// does: the sound's thread is still connecting when the sound goes, and nothing waits for it.
TEST(SoundTest, ASoundServerThatNeverAnswersHoldsNothingUp) {
  const std::string dir = TempPath("frozen");
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  const std::string socketPath = dir + "/native", config = dir + "/client.conf";
  std::FILE* conf = std::fopen(config.c_str(), "w");
  ASSERT_TRUE(conf);
  std::fputs("autospawn = no\n", conf);
  std::fclose(conf);
  const int server = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 4), 0);
  setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  setenv("PULSE_SERVER", ("unix:" + socketPath).c_str(), 1);
  setenv("PULSE_CLIENTCONFIG", config.c_str(), 1);

  auto* sound = new TSdlSound;
  sound->Prepare();
  sound->Play("SND_FUNKY");
  // The sound's thread has connected and waits for an answer.
  pollfd waiting{server, POLLIN, 0};
  ASSERT_EQ(poll(&waiting, 1, 10000), 1) << "the sound never reached for the server";
  EXPECT_FALSE(sound->WaitUntilQuiet(std::chrono::milliseconds(0)));
  // Destroyed on a thread of its own, so that a hang fails the test instead of stopping it.
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> gone = done->get_future();
  std::thread([sound, done] {
    delete sound;
    done->set_value();
  }).detach();
  ASSERT_EQ(gone.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the sound waits on the server";
  EXPECT_TRUE(TSdlSound::AnyLeftOpen());
  // The socket stays open: the thread left behind goes on waiting until the process ends.
  std::remove(socketPath.c_str());
  std::remove(config.c_str());
  rmdir(dir.c_str());
}
