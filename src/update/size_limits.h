#pragma once

#include <cstddef>
#include <cstdint>

namespace update {

// A manifest is a few hundred bytes, a few KiB with long release notes; 1 MiB leaves room for
// any real one and keeps a hostile answer from costing more than that to fetch and parse.
inline constexpr std::size_t kMaxManifestBytes = std::size_t{1} << 20;

// An installer of this client is some tens of MiB. 1 GiB is far above any real one, so no
// genuine update is ever refused, and still a bound: the installer is held in memory whole
// before it is verified, and an endless or oversized answer would otherwise exhaust memory and
// end the client. The HTTP download refuses an answer past it as it arrives.
inline constexpr std::uint64_t kMaxDownloadBytes = std::uint64_t{1} << 30;

// A zip archive is unpacked to disk; its entries' sizes are the archive's own claim, and a
// small archive can unpack to terabytes. The same bound as the download keeps a real installer
// archive well inside it.
inline constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t{1} << 30;

}  // namespace update
