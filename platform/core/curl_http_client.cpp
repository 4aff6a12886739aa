#include "platform/curl_http_client.h"

#include <curl/curl.h>
#include <pthread.h>

#include <climits>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "curl_transfer.h"

namespace platform {
namespace {

using curl::HttpDone;
using curl::Transfer;

HttpError cancelled_error() {
  return {HttpErrorKind::cancelled, "the HTTP client was closed before the answer came"};
}

// A client's multi handle and the requests on it. Shared by the client and its thread, so
// that the thread may outlive the client by the moment it takes to see the stop.
class CurlEngine {
 public:
  CurlEngine(HttpClientOptions options, CURLM* multi)
      : options_(std::move(options)), multi_(multi) {}
  CurlEngine(const CurlEngine&) = delete;
  CurlEngine& operator=(const CurlEngine&) = delete;
  ~CurlEngine() { curl_multi_cleanup(multi_); }

  // Any thread: the request goes to the client's thread, which completes `done`.
  void submit(HttpRequest request, HttpDone done) {
    {
      std::unique_lock lock(mutex_);
      if (!stopping_) {
        arrived_.push_back(std::make_unique<Transfer>(std::move(request), std::move(done)));
        lock.unlock();
        curl_multi_wakeup(multi_);
        return;
      }
    }
    done(std::unexpected(cancelled_error()));
  }

  // Any thread: the client's thread ends every waiting request and then itself.
  void stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(multi_);
  }

  // The client's thread.
  void run() {
    while (true) {
      std::vector<std::unique_ptr<Transfer>> arrived;
      {
        std::lock_guard lock(mutex_);
        if (stopping_)
          break;
        arrived.swap(arrived_);
      }
      for (std::unique_ptr<Transfer>& transfer : arrived)
        start(std::move(transfer));
      int running = 0;
      (void)curl_multi_perform(multi_, &running);
      finish_completed();
      // Until a socket of a running request is ready, libcurl's own next deadline (it
      // shortens the wait to that), or a wake-up: a new request or the stop. With no request
      // running nothing but a wake-up ends it, so an idle client never wakes.
      (void)curl_multi_poll(multi_, nullptr, 0, INT_MAX, nullptr);
    }
    end_all();
  }

 private:
  // The client's thread.
  void start(std::unique_ptr<Transfer> transfer) {
    HttpResult<CURL*> easy = transfer->prepare(options_);
    if (!easy) {
      transfer->complete(std::unexpected(std::move(easy.error())));
      return;
    }
    const CURLMcode added = curl_multi_add_handle(multi_, *easy);
    if (added != CURLM_OK) {
      transfer->complete(
          std::unexpected(HttpError{HttpErrorKind::failed, curl_multi_strerror(added)}));
      return;
    }
    running_.emplace(*easy, std::move(transfer));
  }

  // The client's thread.
  void finish_completed() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg != CURLMSG_DONE)
        continue;
      CURL* easy = message->easy_handle;
      const CURLcode code = message->data.result;  // the message goes with the handle
      auto node = running_.extract(easy);
      (void)curl_multi_remove_handle(multi_, easy);
      if (node.empty())
        continue;
      std::unique_ptr<Transfer>& transfer = node.mapped();
      transfer->complete(transfer->outcome(code));
      // The easy handle goes here; its connection stays in the multi handle's cache.
    }
  }

  // The client's thread, once stopped.
  void end_all() {
    for (auto& [easy, transfer] : running_) {
      (void)curl_multi_remove_handle(multi_, easy);
      transfer->complete(std::unexpected(cancelled_error()));
    }
    running_.clear();
    std::vector<std::unique_ptr<Transfer>> arrived;
    {
      std::lock_guard lock(mutex_);
      arrived.swap(arrived_);
    }
    for (std::unique_ptr<Transfer>& transfer : arrived)
      transfer->complete(std::unexpected(cancelled_error()));
  }

  const HttpClientOptions options_;
  CURLM* const multi_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> arrived_;
  bool stopping_ = false;
  // The client's thread only.
  std::map<CURL*, std::unique_ptr<Transfer>> running_;
};

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient(std::shared_ptr<CurlEngine> engine, std::thread thread)
      : engine_(std::move(engine)), thread_(std::move(thread)) {}
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  ~CurlHttpClient() override {
    engine_->stop();
    // Let go on its own thread (by whatever a completion held), the thread cannot wait for
    // itself; it ends as soon as this call has returned.
    if (thread_.get_id() == std::this_thread::get_id())
      thread_.detach();
    else
      thread_.join();
  }

  Async<HttpResult<HttpResponse>> send(TaskContext& context, HttpRequest request) override {
    // Nothing of `this` is touched once the request is on its way: the client may be gone
    // when the answer comes.
    // Made before the co_await, not inside its expression: g++ 12 copies a lambda temporary
    // there bitwise, and the request's strings would then be freed twice.
    std::move_only_function<void(HttpDone)> start =
        [engine = engine_, request = std::move(request)](HttpDone done) mutable {
          engine->submit(std::move(request), std::move(done));  // to the client's thread
        };
    HttpResult<HttpResponse> outcome =
        co_await context.wait_for<HttpResult<HttpResponse>>(std::move(start));
    co_return std::move(outcome);  // the body is moved, never copied
  }

 private:
  std::shared_ptr<CurlEngine> engine_;
  std::thread thread_;
};

}  // namespace

Result<void> tls_ensure_provider() {
  // libcurl sets up OpenSSL with it. A function-local static is made once, whichever thread
  // comes first; the others wait for it.
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK)
    return fail(std::string("the TLS library could not be set up: ") +
                curl_easy_strerror(initialised));
  return {};
}

Result<std::shared_ptr<HttpClient>> curl_http_client_create(HttpClientOptions options) {
  if (options.max_body_bytes == 0)
    return fail("an HTTP client needs a bound on answer bodies");
  if (auto provider = tls_ensure_provider(); !provider)
    return std::unexpected(provider.error());
  CURLM* multi = curl_multi_init();
  if (multi == nullptr)
    return fail("libcurl could not make a multi handle");
  auto engine = std::make_shared<CurlEngine>(std::move(options), multi);
  std::thread thread;
  try {
    thread = std::thread([engine] {
      // Linux keeps 15 bytes of a thread's name.
      (void)pthread_setname_np(pthread_self(), "velmor-http");
      engine->run();
    });
  } catch (const std::system_error& error) {
    return fail(std::string("the HTTP client's thread could not be started: ") + error.what());
  }
  return std::make_shared<CurlHttpClient>(std::move(engine), std::move(thread));
}

}  // namespace platform
