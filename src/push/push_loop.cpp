#include "push/push_loop.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "config/service_urls.h"
#include "platform/http.h"
#include "platform/json_bounded.h"
#include "push/push_poll.h"
#include "push/push_token.h"

namespace push {
namespace {

constexpr std::string_view SETTINGS_FILE = "settings.json";
constexpr std::string_view PUSH_SEQ_KEY = "pushSeq";

// pushSeq as stored now; 0 when the store cannot be opened or holds no integer there.
std::int64_t read_since(platform::App& app) {
  const auto store = app.settings().open(SETTINGS_FILE);
  if (!store)
    return 0;
  const std::optional<platform::Json> stored = (*store)->get(PUSH_SEQ_KEY);
  if (!stored)
    return 0;
  return signed_64_integer(*stored).value_or(0);
}

void store_push_seq(platform::App& app, std::int64_t last) {
  const auto store = app.settings().open(SETTINGS_FILE);
  if (!store)
    return;
  (*store)->set(std::string(PUSH_SEQ_KEY), last);
  // A failed save leaves the value in the shared store for its next save.
  (void)(*store)->save();
}

platform::Async<void> show_one_after_another(platform::App& app,
                                             std::vector<PushNotification> notifications,
                                             platform::TaskContext& context) {
  for (PushNotification& notification : notifications) {
    // A notification that cannot be shown is passed over.
    (void)co_await platform::notification_show(
        context, app.notifications(), std::move(notification.title), std::move(notification.body));
  }
}

// One cycle, from reading `since` to storing `last`. Every failure ends the cycle quietly.
platform::Async<void> poll_once(platform::App& app, platform::HttpClient& client,
                                const std::string& token, platform::TaskContext& context) {
  const std::int64_t since = read_since(app);
  platform::HttpResult<platform::HttpResponse> answer = co_await client.post_json(
      context, std::string(config::PUSH_URL), push_poll_request(since, token));
  if (!answer)
    co_return;
  // Whatever the status: the service answers in the body.
  const platform::Result<platform::Json> body =
      platform::json_parse_bounded(answer->body, {.max_bytes = PUSH_MAX_ANSWER_BYTES});
  if (!body)
    co_return;
  std::optional<PushPollResult> accepted = read_push_poll_answer(*body);
  if (!accepted)
    co_return;
  co_await show_one_after_another(app, std::move(accepted->notifications), context);
  if (accepted->last && *accepted->last != since)
    store_push_seq(app, *accepted->last);
}

}  // namespace

platform::Async<void> push_loop(std::weak_ptr<platform::App> weak_app,
                                platform::TaskContext& context) {
  // The task holds the application only while it works, never while it sleeps: the
  // application owns the runtime that holds the task, and would otherwise never end.
  std::shared_ptr<platform::HttpClient> client;
  std::string token;
  {
    const std::shared_ptr<platform::App> app = weak_app.lock();
    if (!app)
      co_return;
    (void)platform::tls_ensure_provider();  // a client that cannot do without it fails below
    auto made = app->http_client_create({
        .user_agent = std::string(PUSH_USER_AGENT),
        .timeout = PUSH_TIMEOUT,
        .max_body_bytes = PUSH_MAX_ANSWER_BYTES,
    });
    if (!made)
      co_return;
    client = std::move(*made);
    token = get_push_token(*app);
    if (token.empty())
      co_return;
  }

  platform::Clock::Duration wait = PUSH_START_DELAY;
  while (true) {
    const platform::SleepOutcome slept = co_await context.sleep(wait);
    if (slept == platform::SleepOutcome::aborted)
      co_return;
    const std::shared_ptr<platform::App> app = weak_app.lock();
    if (!app)
      co_return;
    co_await poll_once(*app, *client, token, context);
    wait = PUSH_POLL_INTERVAL;
  }
}

}  // namespace push
