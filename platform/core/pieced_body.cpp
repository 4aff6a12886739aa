#include "pieced_body.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace platform::curl {

void PiecedBody::PagesDeleter::operator()(char* pages) const {
  ::munmap(pages, kPieceBytes);
}

bool PiecedBody::append(std::string_view bytes) {
  try {
    if (pieces_.empty() && bytes.size() <= kPieceBytes - head_.size()) {
      head_.append(bytes);
      size_ += bytes.size();
      return true;
    }
    while (!bytes.empty()) {
      if (pieces_.empty() || last_piece_bytes_ == kPieceBytes) {
        // Pages of their own rather than the allocator's: the allocator may keep a freed
        // block for later instead of returning it, and the join must give each piece back at
        // once.
        void* pages = ::mmap(nullptr, kPieceBytes, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
          return false;
        Pages piece(static_cast<char*>(pages));
        pieces_.push_back(std::move(piece));
        last_piece_bytes_ = 0;
      }
      const std::size_t taken = std::min(bytes.size(), kPieceBytes - last_piece_bytes_);
      std::memcpy(pieces_.back().get() + last_piece_bytes_, bytes.data(), taken);
      last_piece_bytes_ += taken;
      size_ += taken;
      bytes.remove_prefix(taken);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::optional<std::string> PiecedBody::join() {
  std::string whole;
  if (pieces_.empty()) {
    whole = std::move(head_);
  } else {
    try {
      // The string is written as the pieces are copied, never filled first, so that only the
      // pages already copied into it are in memory beside the pieces still to come.
      whole.resize_and_overwrite(size_, [this](char* out, std::size_t size) {
        std::memcpy(out, head_.data(), head_.size());
        out += head_.size();
        head_ = std::string();
        for (std::size_t index = 0; index < pieces_.size(); ++index) {
          const std::size_t used = index + 1 == pieces_.size() ? last_piece_bytes_ : kPieceBytes;
          std::memcpy(out, pieces_[index].get(), used);
          out += used;
          pieces_[index].reset();
        }
        return size;
      });
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
  }
  head_.clear();
  pieces_.clear();
  last_piece_bytes_ = 0;
  size_ = 0;
  return whole;
}

}  // namespace platform::curl
