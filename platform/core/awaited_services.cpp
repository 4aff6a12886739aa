#include <utility>

#include "platform/notifications.h"
#include "platform/url_opener.h"

namespace platform {

// The starting functions are named variables: written inside the co_await expression, a
// lambda that owns strings is destroyed twice by g++ 12 (see async.h).

Async<Result<void>> notification_show(TaskContext& context, Notifications& notifications,
                                      std::string title, std::string body) {
  std::move_only_function<void(Completion<Result<void>>)> start =
      [&notifications, &title, &body](Completion<Result<void>> done) {
        notifications.show(std::move(title), std::move(body), std::move(done));
      };
  Result<void> shown = co_await context.wait_for<Result<void>>(std::move(start));
  co_return shown;
}

Async<Result<void>> url_open_external(TaskContext& context, UrlOpener& opener, std::string url) {
  std::move_only_function<void(Completion<Result<void>>)> start =
      [&opener, &url](Completion<Result<void>> done) {
        opener.open_external(std::move(url), std::move(done));
      };
  Result<void> opened = co_await context.wait_for<Result<void>>(std::move(start));
  co_return opened;
}

}  // namespace platform
