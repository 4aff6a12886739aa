#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::curl {

// The body of an answer that announced no length, as it arrives. One string that grows as
// bytes come would copy itself each time its capacity doubles, holding the old and the new
// buffer at once: a body of n bytes would cost up to twice n on its way in. Here the first
// bytes go into a string and the rest into pieces of pages of their own; the whole is joined
// once, at the end, into a string of its final size, and each piece goes back to the system
// as soon as it has been copied. The body so costs its own size and at most one piece more.
class PiecedBody {
 public:
  // The string's share and the size of each piece.
  static constexpr std::size_t kPieceBytes = std::size_t{1} << 20;

  // False when no memory could be had for a new piece; what arrived before stays.
  [[nodiscard]] bool append(std::string_view bytes);
  std::size_t size() const { return size_; }
  // The whole body in one string, and this left empty; none when no memory could be had for
  // the string.
  [[nodiscard]] std::optional<std::string> join();

 private:
  // Owns one piece's pages.
  struct PagesDeleter {
    void operator()(char* pages) const;
  };
  using Pages = std::unique_ptr<char, PagesDeleter>;

  std::string head_;
  std::vector<Pages> pieces_;  // all full but the last
  std::size_t last_piece_bytes_ = 0;
  std::size_t size_ = 0;
};

}  // namespace platform::curl
