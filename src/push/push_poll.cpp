#include "push/push_poll.h"

#include <limits>

#include "config/product.h"

namespace push {
namespace {

const platform::Json* member(const platform::Json& object, const char* key) {
  if (!object.is_object())
    return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::string string_or(const platform::Json* value, std::string_view fallback) {
  if (value && value->is_string())
    return value->get<std::string>();
  return std::string(fallback);
}

}  // namespace

std::optional<std::int64_t> signed_64_integer(const platform::Json& value) {
  // The JSON reader keeps non-negative integers unsigned, negative ones signed, and anything
  // with a fraction or an exponent (or too large for 64 bits) as floating point.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return std::nullopt;
    return static_cast<std::int64_t>(number);
  }
  if (value.is_number_integer())
    return value.get<std::int64_t>();
  return std::nullopt;
}

std::string push_poll_request(std::int64_t since, const std::string& token) {
  // The JSON library's objects keep their keys sorted, and dump() without indent is compact.
  const platform::Json request = {{"since", since}, {"token", token}};
  return request.dump();
}

std::optional<PushPollResult> read_push_poll_answer(const platform::Json& answer) {
  const platform::Json* rtn = member(answer, "RTN");
  if (!rtn || !rtn->is_string() || rtn->get_ref<const std::string&>() != "OK")
    return std::nullopt;

  PushPollResult result;
  if (const platform::Json* items = member(answer, "items"); items && items->is_array()) {
    result.notifications.reserve(items->size());
    for (const platform::Json& item : *items) {
      result.notifications.push_back({string_or(member(item, "title"), config::PRODUCT_NAME),
                                      string_or(member(item, "body"), "")});
    }
  }
  if (const platform::Json* last = member(answer, "last"))
    result.last = signed_64_integer(*last);
  return result;
}

}  // namespace push
