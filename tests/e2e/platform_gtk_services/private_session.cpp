#include "private_session.h"

#include <glib.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace velmor_test {
namespace {

// Set at the very end of construction, so current() ends the program unless a complete session
// exists.
PrivateSession* current_session = nullptr;

[[noreturn]] void die(const std::string& message) {
  std::fprintf(stderr, "test session: %s\n", message.c_str());
  std::exit(1);
}

constexpr const char* bus_config = R"xml(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%s</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)xml";

}  // namespace

PrivateSession::PrivateSession() {
  char pattern[] = "/tmp/velmor-services-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    die("cannot make a temporary folder");
  }
  root_ = pattern;
  for (const char* folder : {"data", "config", "system-data", "system-config", "runtime"}) {
    std::filesystem::create_directories(root_ / folder);
  }
  std::filesystem::permissions(root_ / "runtime", std::filesystem::perms::owner_all);
  setenv("XDG_DATA_HOME", data_home().c_str(), 1);
  setenv("XDG_CONFIG_HOME", config_home().c_str(), 1);
  setenv("XDG_DATA_DIRS", (root_ / "system-data").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (root_ / "system-config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
  // GIO would otherwise hand addresses to the desktop's portal or its own opener.
  setenv("GIO_USE_PORTALS", "0", 1);
  unsetenv("XDG_CURRENT_DESKTOP");

  // At a fixed path, so that a bus started again is found at the same address.
  const std::string socket = (root_ / "bus").string();
  std::vector<char> config(std::strlen(bus_config) + socket.size());
  std::snprintf(config.data(), config.size(), bus_config, socket.c_str());
  std::ofstream(root_ / "bus.conf") << config.data();
  start_bus();
  setenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.c_str(), 1);
  current_session = this;
}

void PrivateSession::start_bus() {
  const std::filesystem::path config_file = root_ / "bus.conf";
  int address_pipe[2];
  if (pipe(address_pipe) != 0) {
    die("cannot make a pipe");
  }
  bus_pid_ = fork();
  if (bus_pid_ < 0) {
    die("cannot fork");
  }
  if (bus_pid_ == 0) {
    close(address_pipe[0]);
    // A test program that dies leaves no bus behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const std::string config_argument = "--config-file=" + config_file.string();
    const std::string address_argument = "--print-address=" + std::to_string(address_pipe[1]);
    execlp("dbus-daemon", "dbus-daemon", config_argument.c_str(), "--nofork", "--nopidfile",
           address_argument.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(address_pipe[1]);
  // dbus-daemon writes the address once it listens; a closed pipe means it died.
  std::string address;
  char character = 0;
  while (read(address_pipe[0], &character, 1) == 1 && character != '\n') {
    address += character;
  }
  close(address_pipe[0]);
  if (address.empty()) {
    die("dbus-daemon did not start");
  }
  // The address names the bus's own GUID, which a new daemon changes; clients find it by
  // the path alone.
  bus_address_ = address.substr(0, address.find(','));
}

void PrivateSession::stop_bus() {
  if (bus_pid_ > 0) {
    kill(bus_pid_, SIGTERM);
    waitpid(bus_pid_, nullptr, 0);
    bus_pid_ = -1;
  }
}

PrivateSession::~PrivateSession() {
  current_session = nullptr;
  stop_bus();
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

PrivateSession& PrivateSession::current() {
  if (current_session == nullptr) {
    die("no private session is running");
  }
  return *current_session;
}

}  // namespace velmor_test
