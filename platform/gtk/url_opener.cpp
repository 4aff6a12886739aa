#include "url_opener.h"

#include <gio/gio.h>
#include <pthread.h>

#include <chrono>
#include <mutex>

#include "glib_error.h"
#include "main_context_thread.h"

namespace platform::gtk {
namespace {

// Launching never takes this long; going away waits no longer for a launch that does.
constexpr std::chrono::milliseconds stop_bound{5000};

}  // namespace

struct GioUrlOpener::Shared {
  explicit Shared(std::size_t capacity) : capacity(capacity) {}

  const std::size_t capacity;
  std::mutex mutex;
  std::size_t waiting = 0;
};

GioUrlOpener::GioUrlOpener(std::size_t capacity)
    : shared_(std::make_shared<Shared>(capacity)),
      thread_(std::make_unique<MainContextThread>(stop_bound)) {
  thread_->post([] { (void)pthread_setname_np(pthread_self(), "velmor-opener"); });
}

GioUrlOpener::~GioUrlOpener() = default;

void GioUrlOpener::open_external(std::string url, Done done) {
  bool queued = false;
  {
    std::lock_guard lock(shared_->mutex);
    if (shared_->waiting < shared_->capacity) {
      ++shared_->waiting;
      queued = true;
    }
  }
  if (!queued) {
    done(fail("Cannot open \"" + url + "\": " + std::to_string(shared_->capacity) +
              " addresses are already waiting to be opened"));
    return;
  }
  thread_->post([shared = shared_, url = std::move(url),
                 done = std::move(done)]() mutable {  // on the opener's thread
    {
      std::lock_guard lock(shared->mutex);
      --shared->waiting;
    }
    done(open(url));
  });
}

Result<void> GioUrlOpener::open(const std::string& url) {
  if (g_uri_peek_scheme(url.c_str()) == nullptr) {
    return fail("Cannot open \"" + url + "\": it is not an absolute address");
  }
  GError* raw_error = nullptr;
  // Without a launch context GIO starts the handler detached and reaps it itself, so no
  // event loop is needed and any thread may call this.
  const gboolean launched = g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw_error);
  GErrorPtr error(raw_error);
  if (!launched) {
    return std::unexpected(error_from("Cannot open \"" + url + "\"", error.get()));
  }
  return {};
}

}  // namespace platform::gtk
