// The sounds through SDL's disk driver, which writes what the device would play to a file.
#include <gtest/gtest.h>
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
#include <thread>
#include <vector>

#include "ui/Sound.h"

namespace {

std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/krk-sound-" + std::to_string(getpid()) + "-" + name;
}

void WaitUntilPlayed(const TSdlSound& sound) {
  for (int i = 0; i < 1000 && sound.QueuedBytes() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the device's own buffer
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

TEST(SoundTest, PlaysTheWholeSoundAndNothingForAnUnknownName) {
  Disk disk("whole", "0");
  {
    TSdlSound sound;
    ASSERT_TRUE(sound.OpenNow());
    sound.Play("NO_SUCH_SOUND");
    EXPECT_EQ(sound.QueuedBytes(), 0u);
    sound.Play("SND_SHIT");
    WaitUntilPlayed(sound);
    EXPECT_TRUE(sound.Close(std::chrono::seconds(5))) << "a device that answers closes";
  }
  EXPECT_FALSE(TSdlSound::AnyLeftOpen());
  const std::size_t span = SoundSpan(disk.path);
  EXPECT_LE(span, 38194u);
  EXPECT_GT(span, 38194u * 9 / 10) << "about 1.73 s of sound";
}

TEST(SoundTest, ADeviceOfAnotherRateGetsTheSoundConverted) {
  Disk disk("converted", "0");
  {
    TSdlSound sound(44100);
    ASSERT_TRUE(sound.OpenNow());
    sound.Play("SND_SHIT");
    WaitUntilPlayed(sound);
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
    ASSERT_TRUE(sound.OpenNow());
    sound.Play("SND_SHIT");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    sound.Play("SND_FUNKY");
    WaitUntilPlayed(sound);
  }
  const std::size_t span = SoundSpan(disk.path);
  EXPECT_GE(span, 63297u * 9 / 10);
  EXPECT_LT(span, 38194u + 63297u - 15000u) << "the first sound must not play to its end";
}

TEST(SoundTest, WithoutAnAudioDeviceNothingPlaysAndNothingFails) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  TSdlSound sound;
  EXPECT_FALSE(sound.OpenNow());
  sound.Play("SND_FUNKY");
  EXPECT_EQ(sound.QueuedBytes(), 0u);
}

TEST(SoundTest, PlayBeforeTheDeviceIsOpenIsSilent) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  TSdlSound sound;
  sound.Play("SND_SHIT");  // start-up has not opened the device yet
  EXPECT_EQ(sound.QueuedBytes(), 0u);
  sound.OpenInBackground();
}

// A sound server that takes the connection and never answers, as one stopped with SIGSTOP
// does: the device is still being opened when the sound goes, and nothing waits for it.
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
  sound->OpenInBackground();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // connected, waiting for an answer
  sound->Play("SND_FUNKY");
  EXPECT_EQ(sound->QueuedBytes(), 0u);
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
