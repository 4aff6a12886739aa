#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace config {

// The frontend files built into the program, fixed and read-only. The stored bytes are
// Brotli-compressed and live in the program's constant data; the record owns none of them.
class BuiltinAssets {
 public:
  using Bytes = std::span<const std::uint8_t>;

  BuiltinAssets() = default;
  explicit BuiltinAssets(std::map<std::string, Bytes, std::less<>> assets)
      : assets_(std::move(assets)) {}

  // The stored bytes of the asset at exactly that path ("/index.html"), or none.
  std::optional<Bytes> get(std::string_view path) const;

  // Content-security hashes for all pages and per page; the built-in pages have none.
  const std::vector<std::string>& global_csp_hashes() const { return global_csp_hashes_; }
  const std::map<std::string, std::vector<std::string>, std::less<>>& page_csp_hashes() const {
    return page_csp_hashes_;
  }

 private:
  std::map<std::string, Bytes, std::less<>> assets_;
  std::vector<std::string> global_csp_hashes_;
  std::map<std::string, std::vector<std::string>, std::less<>> page_csp_hashes_;
};

// The program's own assets: the one page "/index.html".
BuiltinAssets builtin_assets();

}  // namespace config
