/*
 * Builds JSON POST and plain GET requests and hands them to send(), whose Async result goes back
 * to the caller unchanged. A response's headers are searched in the order they are stored. Names
 * match without regard to the case of ASCII letters.
 */
#include <algorithm>

#include "platform/http.h"

namespace platform {
namespace {

// Changes only A to Z, whatever the locale, so bytes outside ASCII must match exactly.
char lower_ascii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return lower_ascii(x) == lower_ascii(y); });
}

}  // namespace

// The first match wins when a name occurs more than once. The view refers to existing text and
// copies nothing, so it must not outlive that text.
std::optional<std::string_view> HttpResponse::header(std::string_view name) const {
  for (const HttpHeader& header : headers) {
    if (equal_ignoring_ascii_case(header.name, name))
      return header.value;
  }
  return std::nullopt;
}

Async<HttpResult<HttpResponse>> HttpClient::post_json(TaskContext& context, std::string url,
                                                      std::string json_body) {
  return send(context, HttpRequest{
                           .method = HttpMethod::post,
                           .url = std::move(url),
                           .headers = {{"Content-Type", "application/json"}, {"Accept", "*/*"}},
                           .body = std::move(json_body),
                       });
}

Async<HttpResult<HttpResponse>> HttpClient::get(TaskContext& context, std::string url,
                                                std::string accept) {
  return send(context, HttpRequest{
                           .method = HttpMethod::get,
                           .url = std::move(url),
                           .headers = {{"Accept", std::move(accept)}},
                           .body = {},
                       });
}

}  // namespace platform
