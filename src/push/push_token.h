#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/app.h"
#include "platform/json.h"

namespace push {

inline constexpr std::string_view PUSH_TOKEN_PREFIX = "VelPushToken[";

// Fills the bytes from a cryptographically secure source; false when the source failed.
using RandomSource = std::function<bool(std::span<std::uint8_t> bytes)>;

// The system's secure random source (libsodium's, which reads the kernel's).
bool secure_random_bytes(std::span<std::uint8_t> bytes);

// A stored value is kept when it is a string that starts with the prefix, byte for byte;
// nothing else about it is checked.
bool is_valid_push_token(const platform::Json& stored);

// PUSH_TOKEN_PREFIX, the 32 lower-case hexadecimal digits of a random version-4 UUID and "]";
// none when the random source failed.
std::optional<std::string> make_push_token(const RandomSource& random);

// The device's push token: the stored valid one, or a new one that has been stored and
// saved; the empty text when the settings store cannot be opened or no random bytes could
// be had (then nothing is written). Reading, making and storing happen under the store's
// one lock, so that callers on two threads at once get the one stored token.
std::string get_push_token(platform::App& app, const RandomSource& random = secure_random_bytes);

}  // namespace push
