#pragma once

#include <memory>
#include <string_view>

#include "platform/app.h"
#include "platform/async.h"
#include "platform/runtime.h"

namespace update {

// Sent with both of the updater's requests; the push poller has its own.
inline constexpr std::string_view UPDATER_USER_AGENT = "VelmorDesktop-Updater/0.1.2";

// One update pass: the manifest, and for a newer version its installer, downloaded, verified
// against the built-in key, written into a new private folder and started, after which the
// process ends with exit code 0. Returns only when no installer was started, whatever the
// reason; nothing is reported, shown or logged.
platform::Async<void> check_and_install_update(platform::App& app, platform::TaskContext& context);

// The update task's body: one pass at the start of the run, its outcome dropped.
platform::Async<void> update_task(std::weak_ptr<platform::App> app, platform::TaskContext& context);

}  // namespace update
