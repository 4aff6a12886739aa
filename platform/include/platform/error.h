#pragma once

#include <expected>
#include <string>

namespace platform {

// A failure that a caller can handle. The text is meant for people: it ends up after
// "Failed to setup app: " on the error output or in a page's rejected promise.
struct Error {
  std::string message;
};

template <typename T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

}  // namespace platform
