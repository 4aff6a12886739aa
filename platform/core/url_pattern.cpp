/*
 * Turns a pattern string or a dictionary of components into eight compiled matchers and tests
 * addresses against them. A string is first split into a dictionary; create then fills gaps from
 * the base URL, puts "*" in what is still absent, and compiles each component with its own
 * canonicaliser. The outcome is held as shared constant data, which test and the getters only
 * read. Throughout, an absent component and an empty one differ: absent ends up matching anything,
 * empty matches only an empty value.
 */
#include "platform/url_pattern.h"

#include "url_parser.h"
#include "url_pattern_canonicalize.h"
#include "url_pattern_component.h"
#include "url_pattern_constructor_string.h"
#include "utf8.h"

namespace platform {

// create fills this by position, so the order of the fields must stay in step with the initialiser
// there.
struct UrlPattern::Compiled {
  detail::Component protocol;
  detail::Component username;
  detail::Component password;
  detail::Component hostname;
  detail::Component port;
  detail::Component pathname;
  detail::Component search;
  detail::Component hash;
};

namespace {

using detail::PatternOptions;

// A named group in a hostname stops at '.', and one in a pathname at '/'.
const PatternOptions hostname_options{U".", U"", false};
const PatternOptions pathname_options{U"/", U"/", false};

std::u32string decoded(const std::optional<std::string>& text) {
  return detail::utf8_decode(text.value_or(""));
}

// Pattern syntax may hide the leading slash, so an escaped one ("\/") and one that opens a group
// ("{/") count as absolute too.
bool is_absolute_pathname(std::string_view input) {
  if (input.empty())
    return false;
  if (input[0] == '/')
    return true;
  return input.size() >= 2 && (input[0] == '\\' || input[0] == '{') && input[1] == '/';
}

// Makes literal URL text usable as pattern text, so that characters with a meaning in patterns,
// such as '*' or '?', match themselves.
std::string escaped(std::string_view text) {
  return detail::utf8_encode(detail::escape_pattern_string(detail::utf8_decode(text)));
}

// The standard's "process a URLPatternInit" for patterns: components are kept as pattern
// text, and those that the dictionary leaves out are taken from its base URL.
Result<UrlPatternInit> process_pattern_init(const UrlPatternInit& init) {
  UrlPatternInit result;
  std::optional<detail::Url> base;
  if (init.base_url) {
    base = detail::url_parse(*init.base_url);
    if (!base)
      return fail("invalid base URL `" + *init.base_url + "`");
    if (!init.protocol)
      result.protocol = escaped(base->scheme);
    if (!init.protocol && !init.hostname)
      result.hostname = escaped(base->host.value_or(""));
    if (!init.protocol && !init.hostname && !init.port) {
      // The empty string says that there is no port; leaving the field unset would let create
      // widen it to any port.
      result.port = base->port ? std::to_string(*base->port) : "";
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname) {
      result.pathname = escaped(base->pathname());
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search) {
      result.search = escaped(base->query.value_or(""));
    }
    if (!init.protocol && !init.hostname && !init.port && !init.pathname && !init.search &&
        !init.hash) {
      result.hash = escaped(base->fragment.value_or(""));
    }
  }
  if (init.protocol) {
    std::string protocol = *init.protocol;
    if (protocol.ends_with(':'))
      protocol.pop_back();
    result.protocol = protocol;
  }
  if (init.username)
    result.username = init.username;
  if (init.password)
    result.password = init.password;
  if (init.hostname)
    result.hostname = init.hostname;
  if (init.port)
    result.port = init.port;
  if (init.pathname) {
    std::string pathname = *init.pathname;
    // A relative pathname replaces what follows the last slash of the base path: "c" against
    // "/a/b" gives "/a/c". An opaque base path has no directories to resolve against, so the
    // pathname is then kept as written.
    if (base && !base->opaque_path && !is_absolute_pathname(pathname)) {
      const std::string base_path = escaped(base->pathname());
      if (const auto slash = base_path.rfind('/'); slash != std::string::npos) {
        pathname = base_path.substr(0, slash + 1) + pathname;
      }
    }
    result.pathname = pathname;
  }
  if (init.search) {
    std::string search = *init.search;
    if (search.starts_with('?'))
      search.erase(0, 1);
    result.search = search;
  }
  if (init.hash) {
    std::string hash = *init.hash;
    if (hash.starts_with('#'))
      hash.erase(0, 1);
    result.hash = hash;
  }
  return result;
}

// Looks only at the opening, where the bracket may stand bare, inside a group or behind an escape.
// The choice matters because the two hostname canonicalisers accept different characters.
bool is_ipv6_hostname_pattern(std::u32string_view hostname) {
  if (hostname.size() < 2)
    return false;
  return hostname[0] == U'[' ||
         ((hostname[0] == U'{' || hostname[0] == U'\\') && hostname[1] == U'[');
}

// Adds the component's name and text to a failure, since compile_component itself only says that
// there was one.
Result<detail::Component> compile(std::string_view component_name, std::u32string_view input,
                                  const detail::EncodingCallback& encode,
                                  const PatternOptions& options) {
  auto component = detail::compile_component(input, encode, options);
  if (!component) {
    return fail("invalid URL pattern: the " + std::string(component_name) + " `" +
                detail::utf8_encode(input) + "` does not compile");
  }
  return std::move(*component);
}

}  // namespace

Result<UrlPatternInit> UrlPattern::parse_constructor_string(std::string_view pattern) {
  // The parser keeps a view of the decoded text, which is a temporary; it lives until this
  // statement ends, and the dictionary returned owns its strings.
  auto init = detail::parse_constructor_string(detail::utf8_decode(pattern));
  if (!init)
    return fail("invalid URL pattern `" + std::string(pattern) + "`");
  return std::move(*init);
}

// An empty base_url means that there is no base.
Result<UrlPattern> UrlPattern::parse(std::string_view pattern, std::string_view base_url) {
  auto init = parse_constructor_string(pattern);
  if (!init)
    return std::unexpected(init.error());
  if (base_url.empty() && !init->protocol) {
    return fail("invalid URL pattern `" + std::string(pattern) +
                "`: a relative pattern needs a base URL");
  }
  // Set even when the pattern names its own protocol, so an invalid base URL makes create fail for
  // an absolute pattern as well.
  if (!base_url.empty())
    init->base_url = std::string(base_url);
  return create(*init);
}

Result<UrlPattern> UrlPattern::create(const UrlPatternInit& init, IgnoreCase ignore_case) {
  auto processed = process_pattern_init(init);
  if (!processed)
    return std::unexpected(processed.error());
  // From here on all eight fields hold a value, which the dereferences below rely on. This has to
  // follow the inheritance step, which tells given from absent.
  for (auto* component :
       {&processed->protocol, &processed->username, &processed->password, &processed->hostname,
        &processed->port, &processed->pathname, &processed->search, &processed->hash}) {
    if (!*component)
      *component = "*";
  }
  // A special scheme's default port, written as the scheme's own number, is the same as no
  // port, as in the URLs it is tested on.
  const auto default_port = detail::default_port(*processed->protocol);
  // For "https" and "443" the port becomes empty, the text that test supplies when the parsed URL
  // has no port. A protocol written as a pattern, such as "http{s}?", is not a scheme name and
  // keeps its port.
  if (default_port && *processed->port == std::to_string(*default_port)) {
    processed->port = "";
  }

  // Case can be ignored only in pathname, search and hash; the other components are compiled
  // without the caller's choice.
  const PatternOptions default_options;
  PatternOptions compile_options;
  compile_options.ignore_case = ignore_case == IgnoreCase::yes;

  auto protocol = compile("protocol", decoded(processed->protocol), detail::canonicalize_protocol,
                          default_options);
  if (!protocol)
    return std::unexpected(protocol.error());
  auto username = compile("username", decoded(processed->username), detail::canonicalize_username,
                          default_options);
  if (!username)
    return std::unexpected(username.error());
  auto password = compile("password", decoded(processed->password), detail::canonicalize_password,
                          default_options);
  if (!password)
    return std::unexpected(password.error());
  const std::u32string hostname_input = decoded(processed->hostname);
  auto hostname = compile("hostname", hostname_input,
                          is_ipv6_hostname_pattern(hostname_input)
                              ? detail::EncodingCallback(detail::canonicalize_ipv6_hostname)
                              : detail::EncodingCallback(detail::canonicalize_hostname),
                          hostname_options);
  if (!hostname)
    return std::unexpected(hostname.error());
  auto port = compile("port", decoded(processed->port), detail::canonicalize_port, default_options);
  if (!port)
    return std::unexpected(port.error());
  // Only a placeholder, replaced in both branches. The protocol must be compiled before this
  // point, because it decides how the path is read: "*" matches the special schemes too, so a
  // pattern without a protocol gets a hierarchical path.
  Result<detail::Component> pathname = std::unexpected(Error{});
  if (detail::matches_special_scheme(*protocol)) {
    PatternOptions path_options = pathname_options;
    path_options.ignore_case = compile_options.ignore_case;
    pathname = compile("pathname", decoded(processed->pathname), detail::canonicalize_pathname,
                       path_options);
  } else {
    pathname = compile("pathname", decoded(processed->pathname),
                       detail::canonicalize_opaque_pathname, compile_options);
  }
  if (!pathname)
    return std::unexpected(pathname.error());
  auto search =
      compile("search", decoded(processed->search), detail::canonicalize_search, compile_options);
  if (!search)
    return std::unexpected(search.error());
  auto hash = compile("hash", decoded(processed->hash), detail::canonicalize_hash, compile_options);
  if (!hash)
    return std::unexpected(hash.error());

  return UrlPattern(std::make_shared<const Compiled>(Compiled{
      std::move(*protocol), std::move(*username), std::move(*password), std::move(*hostname),
      std::move(*port), std::move(*pathname), std::move(*search), std::move(*hash)}));
}

bool UrlPattern::test(std::string_view input, std::string_view base_url) const {
  std::optional<detail::Url> base;
  if (!base_url.empty()) {
    base = detail::url_parse(base_url);
    if (!base)
      return false;
  }
  const auto url = detail::url_parse(input, base ? &*base : nullptr);
  if (!url)
    return false;
  const Compiled& c = *compiled_;
  return c.protocol.matches(url->scheme) && c.username.matches(url->username) &&
         c.password.matches(url->password) && c.hostname.matches(url->host.value_or("")) &&
         c.port.matches(url->port ? std::to_string(*url->port) : std::string()) &&
         c.pathname.matches(url->pathname()) && c.search.matches(url->query.value_or("")) &&
         c.hash.matches(url->fragment.value_or(""));
}

// This and the getters below return text generated from the parsed parts, which may differ from
// what the caller wrote. The reference points into the shared compiled data and is valid only as
// long as that lives.
const std::string& UrlPattern::protocol() const {
  return compiled_->protocol.pattern_string;
}
const std::string& UrlPattern::username() const {
  return compiled_->username.pattern_string;
}
const std::string& UrlPattern::password() const {
  return compiled_->password.pattern_string;
}
const std::string& UrlPattern::hostname() const {
  return compiled_->hostname.pattern_string;
}
const std::string& UrlPattern::port() const {
  return compiled_->port.pattern_string;
}
const std::string& UrlPattern::pathname() const {
  return compiled_->pathname.pattern_string;
}
const std::string& UrlPattern::search() const {
  return compiled_->search.pattern_string;
}
const std::string& UrlPattern::hash() const {
  return compiled_->hash.pattern_string;
}

}  // namespace platform
