// Build-time tool: compresses one built-in page with Brotli so that the client stores it
// compressed. Usage: brotli_compress <input> <output>
#include <brotli/encode.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Quality 9 with the default window: strong, and stable for a page this small.
constexpr int QUALITY = 9;
constexpr int WINDOW_BITS = BROTLI_DEFAULT_WINDOW;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <input> <output>\n", argv[0]);
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  if (!input) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<std::uint8_t> page{std::istreambuf_iterator<char>(input),
                                 std::istreambuf_iterator<char>()};

  std::vector<std::uint8_t> compressed(BrotliEncoderMaxCompressedSize(page.size()) + 16);
  std::size_t compressed_size = compressed.size();
  if (!BrotliEncoderCompress(QUALITY, WINDOW_BITS, BROTLI_MODE_GENERIC, page.size(), page.data(),
                             &compressed_size, compressed.data())) {
    std::fprintf(stderr, "cannot compress %s\n", argv[1]);
    return 1;
  }
  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  output.write(reinterpret_cast<const char*>(compressed.data()),
               static_cast<std::streamsize>(compressed_size));
  if (!output) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
