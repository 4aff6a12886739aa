#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async.h"
#include "platform/error.h"
#include "platform/runtime.h"

namespace platform {

// Installs the process-wide TLS and HTTP set-up when it is not installed yet. Any thread, any
// number of times: only the first call does the work, later ones give its outcome.
[[nodiscard]] Result<void> tls_ensure_provider();

struct HttpHeader {
  std::string name;
  std::string value;
  friend bool operator==(const HttpHeader&, const HttpHeader&) = default;
};

enum class HttpMethod { get, post };

struct HttpRequest {
  HttpMethod method = HttpMethod::get;
  std::string url;
  // Sent after the client's own User-Agent, each replacing a header of the same name that the
  // client would send by itself.
  std::vector<HttpHeader> headers;
  std::string body;
};

// An answer of any status: the client judges none of them.
struct HttpResponse {
  int status = 0;
  // The final answer's headers in the order received (those of an interim 1xx answer are
  // dropped), names as the server wrote them.
  std::vector<HttpHeader> headers;
  std::string body;

  // The first header of that name, compared without regard to ASCII case.
  std::optional<std::string_view> header(std::string_view name) const;
};

// Why a request brought no answer. Every one is a value, never an exception.
enum class HttpErrorKind {
  // The address is not an http or https URL the client can use.
  bad_address,
  name_not_found,
  // No connection could be made: refused, unreachable.
  no_connection,
  // The TLS handshake failed, or the server's certificate is not trusted for its name.
  tls,
  timed_out,
  // The answer's headers or body grew past the client's bound.
  too_large,
  // The client was destroyed while the request waited.
  cancelled,
  // Anything else: the connection broke, the answer was not HTTP.
  failed,
};

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::failed;
  std::string message;
};

template <typename T>
using HttpResult = std::expected<T, HttpError>;

struct HttpClientOptions {
  // Sent with every request.
  std::string user_agent;
  // The whole request, from its start to the last byte of the answer, however the bytes
  // trickle in; none: the request may take as long as the server does.
  std::optional<std::chrono::milliseconds> timeout;
  // An answer whose body would grow past this many bytes ends the request with `too_large`.
  // Must not be 0.
  std::size_t max_body_bytes = 0;
};

// An HTTP client with its own connections: requests to a host reuse an open connection to it
// (one TLS handshake for many requests). It follows no redirects (a 3xx is an answer like
// any other) and verifies every server's certificate against the system's trust store.
// Requests are made from tasks and hold no thread while they wait:
//
//   platform::HttpResult<platform::HttpResponse> answer =
//       co_await client->post_json(context, url, R"({"since":0})");
//
// Any thread. Destroying the client ends the requests still waiting with `cancelled`.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // The task is suspended, holding no thread, until the answer is complete or the request
  // has failed.
  virtual Async<HttpResult<HttpResponse>> send(TaskContext& context, HttpRequest request) = 0;

  // POST with the body as "application/json" and Accept "*/*".
  Async<HttpResult<HttpResponse>> post_json(TaskContext& context, std::string url,
                                            std::string json_body);
  // GET with the Accept header given.
  Async<HttpResult<HttpResponse>> get(TaskContext& context, std::string url, std::string accept);
};

}  // namespace platform
