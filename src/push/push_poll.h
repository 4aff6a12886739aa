#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json.h"

namespace push {

// An integer in the signed 64-bit range, written without fraction or exponent: 12.0, 1e3,
// "12" and 2^63 are none.
std::optional<std::int64_t> signed_64_integer(const platform::Json& value);

// {"since":...,"token":...}: keys sorted, no spaces, no line breaks.
std::string push_poll_request(std::int64_t since, const std::string& token);

struct PushNotification {
  std::string title;
  std::string body;
  friend bool operator==(const PushNotification&, const PushNotification&) = default;
};

// What an accepted answer asks for.
struct PushPollResult {
  // One for each element of `items`, in order.
  std::vector<PushNotification> notifications;
  // `last`, when it is an integer.
  std::optional<std::int64_t> last;
};

// The answer's JSON value read by the push rules: none unless it is an object whose `RTN` is
// exactly the string "OK". A title that is not a string is the product's name, a body that
// is not a string is empty, and an element that is not an object gives both.
std::optional<PushPollResult> read_push_poll_answer(const platform::Json& answer);

}  // namespace push
