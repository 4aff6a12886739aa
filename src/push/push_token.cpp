#include "push/push_token.h"

#include <sodium.h>

#include <array>

namespace push {

bool secure_random_bytes(std::span<std::uint8_t> bytes) {
  // sodium_init is safe to call from several threads and more than once.
  if (sodium_init() < 0)
    return false;
  randombytes_buf(bytes.data(), bytes.size());
  return true;
}

bool is_valid_push_token(const platform::Json& stored) {
  return stored.is_string() && stored.get_ref<const std::string&>().starts_with(PUSH_TOKEN_PREFIX);
}

std::optional<std::string> make_push_token(const RandomSource& random) {
  std::array<std::uint8_t, 16> uuid{};
  if (!random(uuid))
    return std::nullopt;
  uuid[6] = static_cast<std::uint8_t>((uuid[6] & 0x0f) | 0x40);  // version 4
  uuid[8] = static_cast<std::uint8_t>((uuid[8] & 0x3f) | 0x80);  // the RFC's variant
  static constexpr char kHexDigits[] = "0123456789abcdef";
  std::string token(PUSH_TOKEN_PREFIX);
  for (const std::uint8_t byte : uuid) {
    token += kHexDigits[byte >> 4];
    token += kHexDigits[byte & 0x0f];
  }
  token += ']';
  return token;
}

std::string get_push_token(platform::App& app, const RandomSource& random) {
  auto store = app.settings().open("settings.json");
  if (!store)
    return "";
  bool made = false;
  const std::optional<platform::Json> token = (*store)->update(
      "pushToken",
      [&](const std::optional<platform::Json>& current) -> std::optional<platform::Json> {
        if (current && is_valid_push_token(*current))
          return std::nullopt;
        std::optional<std::string> fresh = make_push_token(random);
        if (!fresh)
          return std::nullopt;
        made = true;
        return platform::Json(std::move(*fresh));
      });
  if (!token || !is_valid_push_token(*token))
    return "";
  if (made) {
    // A failed save leaves the token in the shared store for the next save to write.
    (void)(*store)->save();
  }
  return token->get<std::string>();
}

}  // namespace push
