// The libcurl client against real HTTPS servers on loopback (https_test_server.py), inside the
// sandbox, whose test CA the system trust store holds and whose hosts file names the service
// host and the other host.

#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/curl_http_client.h"
#include "platform/http.h"
#include "platform/runtime.h"

// POSIX leaves it to the program to declare this variable; it is handed to posix_spawn so that the
// server process gets this program's environment.
extern char** environ;

namespace {

using namespace std::chrono_literals;

using platform::HttpClient;
using platform::HttpErrorKind;
using platform::HttpResponse;
using platform::HttpResult;
using Json = nlohmann::json;

// A bound for anything that should be quick, far above what it takes on a loaded machine.
constexpr auto kBound = 30s;

// An unset variable gives an empty string, since building a std::string from null is undefined.
// Callers cannot tell unset from empty, and SetUp treats both as missing.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The test servers, started once for the whole program; they end when its standard input,
// this program's pipe, closes.
class TestServers : public ::testing::Environment {
 public:
  // Both ports are 0 until SetUp has read the servers' first line, so a URL must not be built
  // before the tests run.
  static inline int trusted_port = 0;
  static inline int untrusted_port = 0;

  // Starts the server process with a pipe on its standard input and another on its standard
  // output, then blocks until it has printed its ports. A failed ASSERT here is a fatal failure of
  // the environment, and GoogleTest then runs no tests.
  void SetUp() override {
    int to_server[2];
    int from_server[2];
    ASSERT_EQ(pipe(to_server), 0);
    ASSERT_EQ(pipe(from_server), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_server[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, from_server[1], STDOUT_FILENO);
    // The child must not keep the writing end of its own standard input. If it did, closing
    // to_server_ in TearDown would bring it no end of file, and waitpid would never return.
    posix_spawn_file_actions_addclose(&actions, to_server[1]);
    posix_spawn_file_actions_addclose(&actions, from_server[0]);
    const std::string certificate = environment("VELMOR_SERVER_CERT");
    const std::string key = environment("VELMOR_SERVER_KEY");
    ASSERT_FALSE(certificate.empty()) << "run this program in tests/support/sandbox-run";
    const std::string service_host = environment("VELMOR_SERVICE_HOST");
    const std::string other_host = environment("VELMOR_OTHER_HOST");
    std::vector<std::string> arguments = {
        "/usr/bin/python3", HTTPS_TEST_SERVER, "--certificate", certificate, "--key", key,
        "--host",           service_host,      "--host",        other_host};
    std::vector<char*> argv;
    // The pointers lead into the strings of arguments, so that vector must not change or go away
    // before posix_spawn has returned. The list ends with a null pointer, as the call requires.
    for (std::string& argument : arguments)
      argv.push_back(argument.data());
    argv.push_back(nullptr);
    // posix_spawn returns the error number itself, with 0 for success. The result is checked only
    // after the file actions and the child's pipe ends have been released, so that happens on
    // failure too.
    const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(to_server[0]);
    // While this process held a writing end, a server that died early would not show as end of
    // file, and the loop below would wait out its bound instead of failing at once.
    close(from_server[1]);
    to_server_ = to_server[1];
    ASSERT_EQ(spawned, 0);

    std::string line;
    pollfd ready{from_server[0], POLLIN, 0};
    // A pipe keeps no message boundaries, so the line may come in pieces, which are gathered up to
    // the newline. Each wait is bounded by 30 seconds. A server that exits also wakes poll, and
    // read then returns 0, which the second check reports.
    while (line.find('\n') == std::string::npos) {
      ASSERT_GT(poll(&ready, 1, 30'000), 0) << "the test servers did not start";
      char buffer[256];
      const ssize_t count = read(from_server[0], buffer, sizeof buffer);
      ASSERT_GT(count, 0) << "the test servers ended at their start";
      line.append(buffer, static_cast<std::size_t>(count));
    }
    close(from_server[0]);
    // A line such as "ports 4001 4002" would make 4001 the trusted port and 4002 the untrusted
    // one. Both numbers must be there for the result to be 2.
    ASSERT_EQ(std::sscanf(line.c_str(), "ports %d %d", &trusted_port, &untrusted_port), 2) << line;
  }

  // The order matters: closing the pipe is what tells the servers to end, and waitpid then
  // collects the process. Waiting first would block for good.
  void TearDown() override {
    close(to_server_);
    int status = 0;
    (void)waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = 0;
  int to_server_ = -1;
};

// The default argument is evaluated at each call, so it picks up the port that SetUp stored and
// not the initial 0. The path must begin with a slash, as none is added.
std::string service_url(std::string_view path, int port = TestServers::trusted_port) {
  return "https://" + environment("VELMOR_SERVICE_HOST") + ":" + std::to_string(port) +
         std::string(path);
}

// Requests run as tasks on the runtime while the test's own thread waits for their futures.
// GoogleTest makes a new fixture for each test, so the runtime is new each time as well.
class HttpClientTest : public ::testing::Test {
 protected:
  std::shared_ptr<HttpClient> make_client(
      std::optional<std::chrono::milliseconds> timeout = std::chrono::milliseconds(kBound),
      std::size_t max_body_bytes = 4 * 1024 * 1024) {
    auto client = platform::curl_http_client_create({
        .user_agent = "VelmorTest/1",
        .timeout = timeout,
        .max_body_bytes = max_body_bytes,
    });
    // The function returns a value, so it cannot use ASSERT; a client that could not be made is
    // reported here and comes back as null.
    EXPECT_TRUE(client) << (client ? "" : client.error().message);
    return client ? *client : nullptr;
  }

  // Starts a request on a task of the runtime; `make` gives the request's Async.
  template <typename Make>
  std::future<HttpResult<HttpResponse>> start(Make make) {
    // Shared between this function and the task, so the promise lives until the outcome is set,
    // even when the test has stopped waiting. The outcome travels through the future, which is why
    // the task itself can be detached.
    auto promise = std::make_shared<std::promise<HttpResult<HttpResponse>>>();
    auto future = promise->get_future();
    runtime_
        ->spawn([promise, make = std::move(make)](
                    platform::TaskContext& context) mutable -> platform::Async<void> {
          HttpResult<HttpResponse> outcome = co_await make(context);
          promise->set_value(std::move(outcome));
        })
        .detach();
    return future;
  }

  // Turns a request into a blocking call. When no outcome comes within the bound, it records a
  // failure and returns a made-up error so that the test can go on. Dropping the unready future
  // does not block, because it comes from a promise and not from std::async.
  template <typename Make>
  HttpResult<HttpResponse> fetch(Make make) {
    auto future = start(std::move(make));
    if (future.wait_for(kBound) != std::future_status::ready) {
      ADD_FAILURE() << "no outcome within " << kBound.count() << " s";
      return std::unexpected(platform::HttpError{HttpErrorKind::failed, "test bound"});
    }
    return future.get();
  }

  HttpResult<HttpResponse> get(const std::shared_ptr<HttpClient>& client, std::string url,
                               std::string accept = "*/*") {
    // The captures are copies because the task runs on another thread. The copied shared_ptr also
    // keeps the client alive for the request, so a temporary client may be passed in; the
    // cancellation test avoids this helper for that very reason.
    return fetch([client, url, accept](platform::TaskContext& context) {
      return client->get(context, url, accept);
    });
  }

  HttpResult<HttpResponse> post_json(const std::shared_ptr<HttpClient>& client, std::string url,
                                     std::string body) {
    return fetch([client, url, body](platform::TaskContext& context) {
      return client->post_json(context, url, body);
    });
  }

  // The runtime goes after the clients that the test holds.
  std::shared_ptr<platform::Runtime> runtime_ = platform::Runtime::create();
};

Json header_pairs(const Json& echo) {
  Json headers = Json::object();
  for (const Json& pair : echo["headers"])
    headers[pair[0].get<std::string>()] = pair[1];
  return headers;
}

TEST_F(HttpClientTest, PostJsonSendsItsHeadersAndBodyAndTakesAnAnswerOfAnyStatus) {
  const auto client = make_client();
  const std::string body = R"({"since":-3,"token":"VelPushToken[x]"})";

  const auto answer = post_json(client, service_url("/echo?status=500"), body);

  // A status of 500 still counts as success here: the error side of the result is for requests
  // that brought no answer.
  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->status, 500);
  // The three lookups use different spellings, since header names are to be matched whatever their
  // case.
  EXPECT_EQ(answer->header("x-reply"), "first");
  EXPECT_EQ(answer->header("X-REPLY-TWO"), "second");
  EXPECT_EQ(answer->header("Content-Type"), "application/json");
  EXPECT_FALSE(answer->header("X-Absent"));
  const Json echo = Json::parse(answer->body);
  EXPECT_EQ(echo["method"], "POST");
  EXPECT_EQ(echo["body"], body);
  const Json headers = header_pairs(echo);
  EXPECT_EQ(headers["User-Agent"], "VelmorTest/1");
  EXPECT_EQ(headers["Content-Type"], "application/json");
  EXPECT_EQ(headers["Accept"], "*/*");
  EXPECT_EQ(headers["Content-Length"], std::to_string(body.size()));
  // libcurl can add an Expect: 100-continue header of its own to some POST requests; this one must
  // go out without it.
  EXPECT_FALSE(headers.contains("Expect"));
}

TEST_F(HttpClientTest, GetSendsTheAcceptHeaderGiven) {
  const auto client = make_client();

  const auto answer = get(client, service_url("/echo?status=404"), "application/octet-stream");

  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->status, 404);
  const Json echo = Json::parse(answer->body);
  EXPECT_EQ(echo["method"], "GET");
  EXPECT_EQ(echo["body"], "");
  const Json headers = header_pairs(echo);
  EXPECT_EQ(headers["Accept"], "application/octet-stream");
  EXPECT_EQ(headers["User-Agent"], "VelmorTest/1");
  EXPECT_FALSE(headers.contains("Content-Type"));
}

TEST_F(HttpClientTest, RequestsOfOneClientShareOneConnection) {
  const auto client = make_client();
  std::vector<int> connections;
  for (int request = 0; request < 4; ++request) {
    // POST and GET take turns, so the connection has to be shared across methods and not just
    // among requests of one kind.
    const auto answer = request % 2 == 0 ? post_json(client, service_url("/echo"), "{}")
                                         : get(client, service_url("/echo"));
    ASSERT_TRUE(answer) << answer.error().message;
    connections.push_back(Json::parse(answer->body)["connection"].get<int>());
  }
  // The server reports which connection each request came in on; all four must match the first.
  EXPECT_EQ(connections, std::vector<int>(4, connections[0]));

  // Another client has connections of its own.
  const auto other = get(make_client(), service_url("/echo"));
  ASSERT_TRUE(other);
  EXPECT_NE(Json::parse(other->body)["connection"].get<int>(), connections[0]);
}

TEST_F(HttpClientTest, ARedirectIsAnAnswerAndIsNotFollowed) {
  const auto client = make_client();
  // The target is on the other host, which the same server also serves, so a client that followed
  // the redirect would get an ordinary answer from /echo and give itself away.
  const std::string target = "https://" + environment("VELMOR_OTHER_HOST") + ":" +
                             std::to_string(TestServers::trusted_port) + "/echo";

  const auto answer = post_json(client, service_url("/redirect?to=" + target), R"({"a":1})");

  ASSERT_TRUE(answer) << answer.error().message;
  EXPECT_EQ(answer->status, 307);
  EXPECT_EQ(answer->header("Location"), target);
  EXPECT_EQ(answer->body, "moved\n");
  const auto seen = get(client, service_url("/requests"));
  ASSERT_TRUE(seen);
  const Json paths = Json::parse(seen->body);
  ASSERT_GE(paths.size(), 2u);
  // The request log reaches back over earlier tests, so it is read from its end. A followed
  // redirect would put /echo between these two paths.
  EXPECT_EQ(paths[paths.size() - 2], "/redirect");
  EXPECT_EQ(paths.back(), "/requests");
}

TEST_F(HttpClientTest, ABodyUpToTheBoundIsRead) {
  // The bound is inclusive: 65536 bytes pass here, while the failure cases below send 65537
  // against the same bound. With chunked framing no length is announced, so the client has to
  // count what arrives.
  const auto client = make_client(std::chrono::milliseconds(kBound), 65536);
  for (const char* framing : {"length", "chunked"}) {
    const auto answer =
        get(client, service_url(std::string("/large?bytes=65536&framing=") + framing));
    ASSERT_TRUE(answer) << framing << ": " << answer.error().message;
    EXPECT_EQ(answer->body, std::string(65536, 'x')) << framing;
  }
}

// Bodies that fill the client's first MiB exactly, go one byte past it, end inside a later
// MiB, and reach the bound: each must arrive whole and in order, framed by its length or not.
TEST_F(HttpClientTest, ALargeBodyArrivesWholeAndInOrder) {
  constexpr std::size_t kMiB = 1024 * 1024;
  const auto client = make_client(std::chrono::milliseconds(kBound), 4 * kMiB);
  for (const std::size_t bytes : {kMiB, kMiB + 1, 3 * kMiB + 7, 4 * kMiB}) {
    std::string expected(bytes, '\0');
    // The pattern repeats every 251 bytes, which does not divide a MiB: the second MiB begins with
    // 1048576 % 251 = 149 and not with 0. Blocks that were swapped or repeated would therefore not
    // match.
    for (std::size_t index = 0; index < bytes; ++index)
      expected[index] = static_cast<char>(index % 251);
    for (const char* framing : {"length", "chunked"}) {
      const auto answer =
          get(client, service_url("/large?content=counting&bytes=" + std::to_string(bytes) +
                                  "&framing=" + framing));
      ASSERT_TRUE(answer) << bytes << " " << framing << ": " << answer.error().message;
      EXPECT_EQ(answer->body.size(), bytes) << framing;
      // Compared inside EXPECT_TRUE, so a mismatch prints this short message and not two bodies of
      // up to 4 MiB each.
      EXPECT_TRUE(answer->body == expected) << bytes << " bytes " << framing << ": not as sent";
    }
  }
}

// Requests that bring no answer, each with the kind of error it must give.
struct FailureCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // A function and not a string, because the list of cases is built before SetUp has stored the
  // ports; a URL made at that point would hold port 0. The test calls it when it runs.
  std::function<std::string()> url;
  HttpErrorKind kind;
  // This default and the next serve the cases that give only a name, an address and a kind.
  std::optional<std::chrono::milliseconds> timeout = std::chrono::milliseconds(kBound);
  std::size_t max_body_bytes = 65536;
};

class HttpFailureTest : public HttpClientTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(HttpFailureTest, GivesTheKindOfFailure) {
  const FailureCase& failure = GetParam();
  const auto client = make_client(failure.timeout, failure.max_body_bytes);

  const auto answer = post_json(client, failure.url(), "{}");

  // The streamed text is evaluated only when the check fails, that is when there is an answer, so
  // reading its status is valid.
  ASSERT_FALSE(answer) << "status " << answer->status;
  EXPECT_EQ(answer.error().kind, failure.kind) << answer.error().message;
  EXPECT_FALSE(answer.error().message.empty());
}

// The limits are chosen so that just the wanted error can come first. The server that sends a byte
// at a time never falls silent for long, so the 1500 ms must cover the whole request, and its 1
// MiB bound keeps too_large out of the way. The case after megabytes sends 2097153 bytes against a
// bound of 2097152, one too many. Endless headers count as too large although no body has begun.
INSTANTIATE_TEST_SUITE_P(
    Cases, HttpFailureTest,
    ::testing::Values(
        FailureCase{"server_never_answers", [] { return service_url("/silent"); },
                    HttpErrorKind::timed_out, 1000ms},
        FailureCase{"server_sends_a_byte_at_a_time", [] { return service_url("/dribble"); },
                    HttpErrorKind::timed_out, 1500ms, 1024 * 1024},
        FailureCase{"announced_body_past_the_bound",
                    [] { return service_url("/large?bytes=65537&framing=length"); },
                    HttpErrorKind::too_large},
        FailureCase{"streamed_body_past_the_bound",
                    [] { return service_url("/large?bytes=65537&framing=chunked"); },
                    HttpErrorKind::too_large},
        FailureCase{"streamed_body_past_the_bound_after_megabytes",
                    [] { return service_url("/large?bytes=2097153&framing=chunked"); },
                    HttpErrorKind::too_large, std::chrono::milliseconds(kBound), 2097152},
        FailureCase{"endless_headers", [] { return service_url("/header-flood"); },
                    HttpErrorKind::too_large},
        FailureCase{"certificate_nobody_trusts",
                    [] { return service_url("/echo", TestServers::untrusted_port); },
                    HttpErrorKind::tls},
        FailureCase{"certificate_for_another_name",
                    [] {
                      // This is the trusted server again, reached by its address. The
                      // certificate's issuer is accepted, but the name check fails, which
                      // separates this case from the one before it.
                      return "https://127.0.0.1:" + std::to_string(TestServers::trusted_port) +
                             "/echo";
                    },
                    HttpErrorKind::tls},
        FailureCase{"nothing_listens", [] { return service_url("/echo", 1); },
                    HttpErrorKind::no_connection},
        FailureCase{"name_not_found", [] { return std::string("https://nowhere.invalid/echo"); },
                    HttpErrorKind::name_not_found},
        FailureCase{"not_http", [] { return std::string("file:///etc/hostname"); },
                    HttpErrorKind::bad_address},
        FailureCase{"not_a_url", [] { return std::string("https://[broken/"); },
                    HttpErrorKind::bad_address}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, WaitingRequestsHoldNoWorkerAndEndAsCancelledWithTheirClient) {
  // Two minutes is far more than the 30 seconds allowed for cancellation at the end, so these
  // requests should not end by their own timeout first.
  auto client = make_client(std::chrono::milliseconds(120'000));
  // More waiting requests than the runtime has worker threads.
  const std::size_t waiting = 3 * std::max(2u, std::thread::hardware_concurrency());
  std::vector<std::future<HttpResult<HttpResponse>>> silent;
  // The tasks do not own the client: the test lets go of it while they wait.
  HttpClient* const unowned = client.get();
  // hardware_concurrency may return 0 when the number is unknown, so there are at least 3 * 2 = 6
  // requests; eight threads give 24. They go through start because fetch would block on the first
  // one.
  for (std::size_t request = 0; request < waiting; ++request) {
    silent.push_back(start([unowned](platform::TaskContext& context) {
      return unowned->get(context, service_url("/silent"), "*/*");
    }));
  }
  // The server has seen every one of them, so all are waiting for an answer.
  const auto observer = make_client();
  for (int attempt = 0; attempt < 300; ++attempt) {
    // The observer is a client of its own, so it can ask the server for its log while the other
    // client's requests hang, and it is not affected when that client is dropped.
    const auto seen = get(observer, service_url("/requests"));
    ASSERT_TRUE(seen);
    const Json paths = Json::parse(seen->body);
    if (static_cast<std::size_t>(std::count(paths.begin(), paths.end(), "/silent")) >= waiting)
      break;
    std::this_thread::sleep_for(100ms);
  }

  // Another task still runs at once.
  auto plain = std::make_shared<std::promise<void>>();
  auto plain_done = plain->get_future();
  // If each waiting request held a worker, none would be left for this task and its future would
  // stay unready until the bound.
  runtime_
      ->spawn([plain](platform::TaskContext&) -> platform::Async<void> {
        plain->set_value();
        co_return;
      })
      .detach();
  ASSERT_EQ(plain_done.wait_for(kBound), std::future_status::ready);
  // A wait of zero only asks for the state: every request must still be pending, so that the
  // cancellation below is what ends them.
  for (auto& request : silent)
    EXPECT_EQ(request.wait_for(0s), std::future_status::timeout);

  // This was the only owner, so the client is destroyed here with its requests still open. The raw
  // pointer in the tasks dangles from now on; they used it to begin their requests and must not
  // touch it again.
  client.reset();
  for (auto& request : silent) {
    ASSERT_EQ(request.wait_for(kBound), std::future_status::ready);
    const auto outcome = request.get();
    ASSERT_FALSE(outcome);
    EXPECT_EQ(outcome.error().kind, HttpErrorKind::cancelled);
  }
}

TEST(HttpClientOptionsTest, AClientWithoutABodyBoundIsRefused) {
  // The options leave max_body_bytes out, and creation must refuse that instead of taking it as a
  // body without limit.
  EXPECT_FALSE(platform::curl_http_client_create({.user_agent = "x", .timeout = std::nullopt}));
}

TEST(TlsProviderTest, CanBeEnsuredFromManyThreadsAtOnce) {
  std::vector<std::thread> threads;
  // Each thread writes only its own element, which needs no lock in a vector of int; a vector of
  // bool packs its elements and would not allow it. The -1 would reveal a thread that stored
  // nothing. All threads are joined before the values are read.
  std::vector<int> outcomes(8, -1);
  for (std::size_t index = 0; index < outcomes.size(); ++index)
    threads.emplace_back([&, index] { outcomes[index] = platform::tls_ensure_provider() ? 1 : 0; });
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(outcomes, std::vector<int>(8, 1));
}

}  // namespace

// GoogleTest takes ownership of the environment object, so it is not deleted here. Its SetUp runs
// once before the first test and its TearDown after the last.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new TestServers);
  return RUN_ALL_TESTS();
}
