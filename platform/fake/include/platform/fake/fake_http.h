#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/http.h"

namespace platform::fake {

// One scripted answer of the fake network.
struct FakeHttpAnswer {
  // Virtual time from the request to its outcome; the client's time-out cuts it short.
  Clock::Duration delay{};
  // None: the server never answers.
  std::optional<HttpResult<HttpResponse>> outcome;

  static FakeHttpAnswer respond(int status, std::string body, std::vector<HttpHeader> headers = {},
                                Clock::Duration delay = {});
  static FakeHttpAnswer fail(HttpErrorKind kind, Clock::Duration delay = {});
  static FakeHttpAnswer never();
};

// A request as it reached the fake network.
struct FakeHttpExchange {
  // The options of the client that sent it.
  HttpClientOptions client;
  HttpRequest request;
  // On the runtime's clock.
  Clock::TimePoint sent_at;
};

// The network that the fake application's HTTP clients reach: scripted answers by address,
// and a record of every client made and every request sent. A request waits for its answer
// in a sleep of its task, so that the virtual clock sees the task at rest: the scripted delay,
// cut short by the client's time-out (the request then fails with `timed_out` once the
// time-out has passed). A body past the client's bound fails with `too_large`. Any thread.
class FakeHttp {
 public:
  FakeHttp();

  // The answers for requests to `url`, one per request in order, the last one repeating.
  // A request to an address without answers fails at once with `no_connection`.
  void script(std::string url, std::vector<FakeHttpAnswer> answers);

  std::vector<HttpClientOptions> clients() const;
  std::vector<FakeHttpExchange> exchanges() const;

  // What the fake application's http_client_create gives.
  std::shared_ptr<HttpClient> make_client(HttpClientOptions options);

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace platform::fake
