/*
 * Looks up the built-in pages by path and decompresses the stored bytes with Brotli to compare
 * them with the page's text.
 */
#include "config/builtin_assets.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <string>

namespace {

std::string decompress(std::span<const std::uint8_t> stored) {
  // `size` goes in as the buffer's capacity and comes out as the decoded length. A page over 1024
  // bytes does not decode and gives the marker text, which fails the comparison.
  std::string page(1024, '\0');
  std::size_t size = page.size();
  auto result = BrotliDecoderDecompress(stored.size(), stored.data(), &size,
                                        reinterpret_cast<std::uint8_t*>(page.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS)
    return "<not brotli>";
  page.resize(size);
  return page;
}

TEST(BuiltinAssets, IndexPageIsStoredCompressedAndDecompressesToTheEmptyPage) {
  auto assets = config::builtin_assets();
  auto stored = assets.get("/index.html");
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->size(), 32u);
  EXPECT_EQ(decompress(*stored), "<!doctype html><html><body></body></html>\r\n");
}

TEST(BuiltinAssets, NoOtherPathFindsAnything) {
  auto assets = config::builtin_assets();
  for (const char* path : {"index.html", "/index.htm", "/INDEX.HTML", "/", "", "/index.html/",
                           "//index.html", "/index.html?x=1"}) {
    // Each path is a near miss: the lookup must not add or merge slashes, ignore case or strip a
    // query.
    EXPECT_FALSE(assets.get(path).has_value()) << path;
  }
}

TEST(BuiltinAssets, PagesHaveNoContentSecurityHashes) {
  auto assets = config::builtin_assets();
  EXPECT_TRUE(assets.global_csp_hashes().empty());
  EXPECT_TRUE(assets.page_csp_hashes().empty());
}

}  // namespace
