#pragma once

#include <curl/curl.h>

#include <array>
#include <cstddef>
#include <memory>

#include "pieced_body.h"
#include "platform/http.h"
#include "platform/runtime.h"

namespace platform::curl {

using HttpDone = Completion<HttpResult<HttpResponse>>;

// Owns an easy handle: curl_easy_cleanup when it goes.
struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
// Owns a header list: curl_slist_free_all when it goes.
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// One request on its way: libcurl's easy handle, what libcurl reads from (the request) and
// writes into (the answer), and the completion that hands the outcome back to the waiting
// task. Lives on the client's thread from the moment the thread takes it; its address is
// libcurl's private pointer and must not change.
class Transfer {
 public:
  Transfer(HttpRequest request, HttpDone done)
      : request_(std::move(request)), done_(std::move(done)) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Makes the easy handle with every option of the request and the client; an error when
  // libcurl refuses one.
  [[nodiscard]] HttpResult<CURL*> prepare(const HttpClientOptions& options);
  // The outcome once libcurl has finished with `code`.
  HttpResult<HttpResponse> outcome(CURLcode code);
  // Hands the outcome to the waiting task. Once.
  void complete(HttpResult<HttpResponse> outcome) { done_(std::move(outcome)); }

 private:
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  std::size_t take_header(std::string_view line);
  std::size_t take_body(std::string_view bytes);

  HttpRequest request_;
  HttpDone done_;
  std::size_t max_body_bytes_ = 0;
  std::unique_ptr<CURL, EasyDeleter> easy_;
  std::unique_ptr<curl_slist, HeaderListDeleter> header_list_;
  HttpResponse response_;
  // A body of announced length goes straight into response_.body; any other into pieces,
  // joined when the answer is complete.
  PiecedBody unannounced_body_;
  std::size_t header_bytes_ = 0;
  std::size_t body_bytes_ = 0;
  bool body_started_ = false;
  bool length_announced_ = false;
  bool too_large_ = false;
  bool out_of_memory_ = false;
  std::array<char, CURL_ERROR_SIZE> error_text_{};
};

}  // namespace platform::curl
