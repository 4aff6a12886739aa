#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/app.h"
#include "platform/async.h"
#include "platform/runtime.h"

namespace push {

inline constexpr std::string_view PUSH_USER_AGENT = "VelmorDesktop";
// The whole request, however slowly the answer trickles in.
inline constexpr std::chrono::seconds PUSH_TIMEOUT{15};
// From obtaining the token to the first poll.
inline constexpr std::chrono::seconds PUSH_START_DELAY{5};
// From the end of one cycle to the start of the next.
inline constexpr std::chrono::seconds PUSH_POLL_INTERVAL{30};
// Far above any real answer (a batch of short messages), so that only a broken or hostile
// endpoint reaches it; the answer is then dropped instead of filling memory.
inline constexpr std::size_t PUSH_MAX_ANSWER_BYTES = 4 * 1024 * 1024;

// The push poller's task body: one HTTP client and the push token for the whole run, the
// first poll PUSH_START_DELAY after the token, then one cycle after another with
// PUSH_POLL_INTERVAL between the end of one and the start of the next. Each cycle posts
// `pushSeq` and the token to PUSH_URL, shows one notification for each message of an
// accepted answer, one after another, and stores its `last` as `pushSeq`. Returns only when
// the client cannot be built or there is no token; no failure is ever reported.
platform::Async<void> push_loop(std::weak_ptr<platform::App> app, platform::TaskContext& context);

}  // namespace push
