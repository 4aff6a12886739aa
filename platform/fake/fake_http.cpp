/*
 * Answers HTTP requests from scripts kept per URL, without a network. Each send() records its
 * request, takes the next answer of the URL's script and waits out the delay on the task's clock.
 * FakeHttp and the clients it makes share one State under its mutex, so a script set later reaches
 * clients made earlier, and a client may outlive the FakeHttp.
 */
#include "platform/fake/fake_http.h"

#include <chrono>

namespace platform::fake {

struct FakeHttp::State {
  struct Script {
    std::vector<FakeHttpAnswer> answers;
    // Counts the URL's requests from all clients together, and goes on past the last answer.
    std::size_t used = 0;
  };

  mutable std::mutex mutex;
  std::map<std::string, Script, std::less<>> scripts;
  std::vector<HttpClientOptions> clients;
  std::vector<FakeHttpExchange> exchanges;

  // Records the request and picks its answer.
  FakeHttpAnswer take(const HttpClientOptions& client, const HttpRequest& request,
                      Clock::TimePoint now) {
    std::lock_guard lock(mutex);
    // Recorded before the lookup, so a request to an unscripted URL shows up in exchanges() too.
    exchanges.push_back({client, request, now});
    const auto script = scripts.find(request.url);
    if (script == scripts.end() || script->second.answers.empty())
      return FakeHttpAnswer::fail(HttpErrorKind::no_connection);
    Script& found = script->second;
    // The last answer repeats: with two answers the indexes run 0, 1, 1, 1. The check for an empty
    // list above keeps size() - 1 from wrapping.
    const std::size_t index = std::min(found.used, found.answers.size() - 1);
    ++found.used;
    return found.answers[index];
  }
};

namespace {

// Long enough that no test reaches it, short enough that no clock arithmetic overflows.
constexpr Clock::Duration kForever = std::chrono::hours(24 * 365);

class FakeHttpClient final : public HttpClient {
 public:
  FakeHttpClient(std::shared_ptr<FakeHttp::State> state, HttpClientOptions options)
      : state_(std::move(state)), options_(std::move(options)) {}

  Async<HttpResult<HttpResponse>> send(TaskContext& context, HttpRequest request) override {
    // Copied into the coroutine's frame, so nothing after the wait reads the client, which may be
    // gone by then.
    const HttpClientOptions options = options_;
    const FakeHttpAnswer answer = state_->take(options, request, context.clock().now());

    const Clock::Duration answer_time = answer.outcome ? answer.delay : kForever;
    // The result is settled before the wait, so one sleep is enough. A delay equal to the timeout
    // counts as timed out: with a timeout of 5 s, a 5 s delay fails after 5 s and a 3 s delay is
    // answered after 3 s.
    const bool times_out = options.timeout && answer_time >= *options.timeout;
    const SleepOutcome slept = co_await context.sleep(times_out ? *options.timeout : answer_time);
    if (slept == SleepOutcome::aborted)
      co_return std::unexpected(HttpError{HttpErrorKind::cancelled, "the task was aborted"});
    if (times_out)
      co_return std::unexpected(HttpError{HttpErrorKind::timed_out, "no answer in time"});
    // Reached when never() was scripted and no timeout cut the wait short.
    if (!answer.outcome)
      co_return std::unexpected(HttpError{HttpErrorKind::failed, "no answer ever came"});
    HttpResult<HttpResponse> outcome = *answer.outcome;
    if (outcome && outcome->body.size() > options.max_body_bytes)
      co_return std::unexpected(HttpError{HttpErrorKind::too_large, "the body is too large"});
    co_return std::move(outcome);
  }

 private:
  std::shared_ptr<FakeHttp::State> state_;
  HttpClientOptions options_;
};

}  // namespace

FakeHttpAnswer FakeHttpAnswer::respond(int status, std::string body,
                                       std::vector<HttpHeader> headers, Clock::Duration delay) {
  return {.delay = delay,
          .outcome = HttpResponse{
              .status = status, .headers = std::move(headers), .body = std::move(body)}};
}

FakeHttpAnswer FakeHttpAnswer::fail(HttpErrorKind kind, Clock::Duration delay) {
  return {.delay = delay,
          .outcome = HttpResult<HttpResponse>(std::unexpected(HttpError{kind, "scripted"}))};
}

FakeHttpAnswer FakeHttpAnswer::never() {
  return {};
}

FakeHttp::FakeHttp() : state_(std::make_shared<State>()) {}

void FakeHttp::script(std::string url, std::vector<FakeHttpAnswer> answers) {
  std::lock_guard lock(state_->mutex);
  // Replaces the URL's whole script and puts used back to 0, so the next request gets the first
  // new answer.
  state_->scripts[std::move(url)] = State::Script{std::move(answers)};
}

std::vector<HttpClientOptions> FakeHttp::clients() const {
  std::lock_guard lock(state_->mutex);
  return state_->clients;
}

std::vector<FakeHttpExchange> FakeHttp::exchanges() const {
  std::lock_guard lock(state_->mutex);
  return state_->exchanges;
}

std::shared_ptr<HttpClient> FakeHttp::make_client(HttpClientOptions options) {
  {
    std::lock_guard lock(state_->mutex);
    state_->clients.push_back(options);
  }
  return std::make_shared<FakeHttpClient>(state_, std::move(options));
}

}  // namespace platform::fake
