#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace velmor_test {

// What the whole test program runs in: a private D-Bus session bus (with no activatable
// services, so nothing the machine has installed answers on it) and private XDG folders.
// Set up in main() before GLib reads any of it, since GLib reads both only once.
class PrivateSession {
 public:
  // Dies with a message when the bus cannot be started.
  PrivateSession();
  ~PrivateSession();
  PrivateSession(const PrivateSession&) = delete;
  PrivateSession& operator=(const PrivateSession&) = delete;

  static PrivateSession& current();

  const std::string& bus_address() const { return bus_address_; }
  const std::filesystem::path& root() const { return root_; }
  // $XDG_DATA_HOME, where the desktop entries of default handlers go.
  std::filesystem::path data_home() const { return root_ / "data"; }
  // $XDG_CONFIG_HOME, where mimeapps.list goes.
  std::filesystem::path config_home() const { return root_ / "config"; }

  // The bus daemon ends (every connection to it closes), and a new one starts at the same
  // address, as when a desktop's session bus is restarted.
  void stop_bus();
  void start_bus();

 private:
  std::filesystem::path root_;
  std::string bus_address_;
  pid_t bus_pid_ = -1;
};

}  // namespace velmor_test
