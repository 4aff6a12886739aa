#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/url_opener.h"

namespace platform::gtk {

class MainContextThread;

// Hands an absolute address to the desktop's default handler for its scheme, as GIO finds
// it (the XDG MIME associations of x-scheme-handler/<scheme>). Any thread.
//
// Launching a handler starts a process and may wait for the session bus, so `open_external`
// hands the address to one thread of this object's own, through a queue of at most
// `capacity`; an address that finds the queue full fails at once.
class GioUrlOpener final : public UrlOpener {
 public:
  static constexpr std::size_t default_capacity = 64;

  explicit GioUrlOpener(std::size_t capacity = default_capacity);
  ~GioUrlOpener() override;
  GioUrlOpener(const GioUrlOpener&) = delete;
  GioUrlOpener& operator=(const GioUrlOpener&) = delete;

  // `done` is called from the opener's thread, or inside this call when the queue is full.
  void open_external(std::string url, Done done) override;
  // Launches the handler on the calling thread and gives the outcome.
  [[nodiscard]] static Result<void> open(const std::string& url);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<MainContextThread> thread_;
};

}  // namespace platform::gtk
