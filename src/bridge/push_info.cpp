#include "bridge/push_info.h"

#include <utility>

#include "push/push_token.h"

namespace bridge {

void push_info(platform::PageCall call) {
  const auto app = call.app();
  if (!app) {
    std::move(call).reject(app.error().message);
    return;
  }
  // The object keeps its keys sorted: it reads {"platform":...,"token":...}.
  platform::Json info = platform::Json::object();
  info["token"] = push::get_push_token(**app);
  info["platform"] = "windows";
  std::move(call).resolve(std::move(info));
}

}  // namespace bridge
