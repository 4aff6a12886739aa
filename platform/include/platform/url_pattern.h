#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"

namespace platform {

// The components of a URL pattern before they are compiled: what a constructor string
// parses into. An absent component differs from an empty one (absent becomes "*").
struct UrlPatternInit {
  std::optional<std::string> protocol;
  std::optional<std::string> username;
  std::optional<std::string> password;
  std::optional<std::string> hostname;
  std::optional<std::string> port;
  std::optional<std::string> pathname;
  std::optional<std::string> search;
  std::optional<std::string> hash;
  std::optional<std::string> base_url;
};

enum class IgnoreCase { no, yes };

// A compiled pattern of the WHATWG URL Pattern standard. Immutable and cheap to copy; safe
// to test from any thread.
class UrlPattern {
 public:
  // The standard's constructor for a constructor string such as "https://*.example/:id".
  // An empty base URL means none, and then the string must name a protocol.
  [[nodiscard]] static Result<UrlPattern> parse(std::string_view pattern,
                                                std::string_view base_url = {});
  // The standard's constructor for a dictionary of components.
  [[nodiscard]] static Result<UrlPattern> create(const UrlPatternInit& init,
                                                 IgnoreCase ignore_case = IgnoreCase::no);
  // The first step of `parse`, exposed so that callers can adjust components before
  // compiling them.
  [[nodiscard]] static Result<UrlPatternInit> parse_constructor_string(std::string_view pattern);

  // Whether the address (resolved against the base URL, if one is given) matches. An input
  // that is not a valid URL matches nothing.
  bool test(std::string_view input, std::string_view base_url = {}) const;

  // The normalised pattern text of each component, as the standard's getters give it.
  const std::string& protocol() const;
  const std::string& username() const;
  const std::string& password() const;
  const std::string& hostname() const;
  const std::string& port() const;
  const std::string& pathname() const;
  const std::string& search() const;
  const std::string& hash() const;

  struct Compiled;

 private:
  explicit UrlPattern(std::shared_ptr<const Compiled> compiled) : compiled_(std::move(compiled)) {}
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace platform
