#include "notifications.h"

#include <libnotify/notify.h>

#include <memory>
#include <utility>

#include "bounded_reply.h"
#include "glib_error.h"
#include "gobject_ptr.h"
#include "main_context_thread.h"

namespace platform::gtk {
namespace {

// Whether the daemon reads the body as markup; on the notification thread only.
bool daemon_reads_body_markup() {
  GList* capabilities = notify_get_server_caps();
  bool markup = false;
  for (GList* item = capabilities; item; item = item->next) {
    if (g_strcmp0(static_cast<const char*>(item->data), "body-markup") == 0)
      markup = true;
  }
  g_list_free_full(capabilities, g_free);
  return markup;
}

// Texts from the service and from pages are shown as they are: where the daemon would read
// "<" or "&" as markup (and drop or mangle the text), they go escaped.
std::string shown_as_written(const std::string& body) {
  if (!daemon_reads_body_markup())
    return body;
  char* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
  std::string text(escaped);
  g_free(escaped);
  return text;
}

// Runs on the notification thread only.
Result<void> show_through_libnotify(const std::string& title, const std::string& body) {
  auto notification = GObjectPtr<NotifyNotification>::adopt(
      notify_notification_new(title.c_str(), shown_as_written(body).c_str(), nullptr));
  GError* raw_error = nullptr;
  const gboolean shown = notify_notification_show(notification.get(), &raw_error);
  GErrorPtr error(raw_error);
  if (!shown) {
    return std::unexpected(error_from("The notification could not be shown", error.get()));
  }
  return {};
}

std::string unanswered_text(std::chrono::milliseconds bound) {
  return "The notification service did not answer within " + std::to_string(bound.count()) + " ms";
}

}  // namespace

Result<std::unique_ptr<LibnotifyNotifications>> LibnotifyNotifications::create(
    const std::string& app_name, std::chrono::milliseconds reply_bound) {
  auto thread = std::make_unique<MainContextThread>(reply_bound);
  auto initialised = std::make_shared<BoundedReply<bool>>();
  thread->post([initialised, app_name] {  // on the notification thread
    initialised->answer(notify_init(app_name.c_str()) != FALSE);
  });
  const std::optional<bool> outcome = initialised->wait_for(reply_bound);
  if (!outcome) {
    return fail(unanswered_text(reply_bound));
  }
  if (!*outcome) {
    return fail("libnotify could not be initialised");
  }
  return std::unique_ptr<LibnotifyNotifications>(
      new LibnotifyNotifications(std::move(thread), reply_bound));
}

LibnotifyNotifications::LibnotifyNotifications(std::unique_ptr<MainContextThread> thread,
                                               std::chrono::milliseconds reply_bound)
    : thread_(std::move(thread)), reply_bound_(reply_bound) {}

LibnotifyNotifications::~LibnotifyNotifications() {
  thread_->post([] { notify_uninit(); });  // on the notification thread, after every show
}

Result<void> LibnotifyNotifications::show_and_wait(const std::string& title,
                                                   const std::string& body) {
  auto reply = std::make_shared<BoundedReply<Result<void>>>();
  thread_->post([reply, title, body] {  // on the notification thread
    // A caller that gave up has been told it failed; showing it late would contradict that.
    if (reply->wanted()) {
      reply->answer(show_through_libnotify(title, body));
    }
  });
  std::optional<Result<void>> outcome = reply->wait_for(reply_bound_);
  if (!outcome) {
    return fail(unanswered_text(reply_bound_));
  }
  return std::move(*outcome);
}

}  // namespace platform::gtk
