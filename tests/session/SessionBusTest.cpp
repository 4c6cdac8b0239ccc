/*
 * Checks how StartNoSessionBus leaves DBUS_SESSION_BUS_ADDRESS for different surroundings. An
 * address already named stays, and so does an unset or empty one when a socket lies at
 * $XDG_RUNTIME_DIR/bus; otherwise it becomes "disabled:". Each case builds its surroundings in a
 * fresh temporary folder, sets the two variables, makes the call and reads the address back. The
 * environment belongs to the whole process, so the variables are cleared after each case.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include "session/SessionBus.h"

namespace {

namespace fs = std::filesystem;

// What lies at $XDG_RUNTIME_DIR/bus.
enum class TAtBus { Nothing, Socket, File, Folder };

struct TCase {
  const char* Name;
  std::optional<std::string> Address;  // DBUS_SESSION_BUS_ADDRESS, unset when empty
  bool RuntimeDir;                     // XDG_RUNTIME_DIR set to the test's folder
  TAtBus AtBus;
  std::optional<std::string> Expected;  // the address afterwards; unset when empty
};

const TCase kCases[] = {
    {"an address named stays", "unix:path=/run/some/bus", true, TAtBus::Nothing, "unix:path=/run/some/bus"},
    {"an address named stays beside the user's bus", "tcp:host=localhost,port=1", true, TAtBus::Socket,
     "tcp:host=localhost,port=1"},
    {"the user's bus is left to libdbus", std::nullopt, true, TAtBus::Socket, std::nullopt},
    {"an empty address with the user's bus", "", true, TAtBus::Socket, ""},
    {"no bus at all", std::nullopt, true, TAtBus::Nothing, "disabled:"},
    {"an empty address and no bus", "", true, TAtBus::Nothing, "disabled:"},
    {"a plain file where the bus would be", std::nullopt, true, TAtBus::File, "disabled:"},
    {"a folder where the bus would be", std::nullopt, true, TAtBus::Folder, "disabled:"},
    {"no runtime folder", std::nullopt, false, TAtBus::Nothing, "disabled:"},
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Name; }

class SessionBusTest : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/krk-bus-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
  }
  void TearDown() override {
    // Closing the descriptor leaves the socket's file behind; removing the folder takes it away.
    if (Socket >= 0) close(Socket);
    fs::remove_all(Dir);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
  }
  void Make(TAtBus what) {
    const std::string bus = Dir + "/bus";
    switch (what) {
      case TAtBus::Nothing: break;
      case TAtBus::Socket: {
        // The socket is bound but never listens: bind alone creates the file, and the cases need
        // no more than that.
        Socket = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(Socket, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        // The address starts zeroed and the copy stops one byte short, so the path always keeps
        // its terminating zero.
        std::strncpy(addr.sun_path, bus.c_str(), sizeof addr.sun_path - 1);
        ASSERT_EQ(bind(Socket, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        break;
      }
      // The temporary stream closes at the end of the statement, so the file is complete before
      // the call under test.
      case TAtBus::File: std::ofstream(bus) << "x"; break;
      case TAtBus::Folder: fs::create_directory(bus); break;
    }
  }
  std::string Dir;
  int Socket = -1;
};

TEST_P(SessionBusTest, NamesTheBusOrNone) {
  const TCase& c = GetParam();
  // Surroundings and variables must be in place before the call. The unset branches also keep out
  // values inherited from the shell that runs the tests.
  Make(c.AtBus);
  if (c.Address) setenv("DBUS_SESSION_BUS_ADDRESS", c.Address->c_str(), 1);
  else unsetenv("DBUS_SESSION_BUS_ADDRESS");
  if (c.RuntimeDir) setenv("XDG_RUNTIME_DIR", Dir.c_str(), 1);
  else unsetenv("XDG_RUNTIME_DIR");

  StartNoSessionBus();

  const char* now = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Unset and empty are told apart: getenv gives null for the first and "" for the second, and the
  // table expects both.
  if (c.Expected) {
    ASSERT_NE(now, nullptr) << c.Name;
    EXPECT_EQ(std::string(now), *c.Expected) << c.Name;
  } else {
    EXPECT_EQ(now, nullptr) << c.Name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SessionBusTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.Name;
  // Test names allow no spaces or apostrophes, so "no bus at all" becomes no_bus_at_all.
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

}  // namespace
