#include "origin_of.h"

#include <gtest/gtest.h>

namespace layer_test {
namespace {

using platform::gtk::origin_of;

TEST(OriginOfTest, SchemeHostAndPortWithDefaultsMadeExplicit) {
  struct Case {
    const char* address;
    std::optional<std::string> origin;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"https://www.velmor.example/app?nc=1#top", "https://www.velmor.example:443"},
           {"https://WWW.Velmor.Example:443/", "https://www.velmor.example:443"},
           {"HTTPS://www.velmor.example:8443/x", "https://www.velmor.example:8443"},
           {"http://www.velmor.example/", "http://www.velmor.example:80"},
           {"https://user:secret@www.velmor.example/", "https://www.velmor.example:443"},
           {"about:blank", std::nullopt},
           {"data:text/html,hi", std::nullopt},
           {"not an address", std::nullopt},
           {"", std::nullopt},
       }) {
    EXPECT_EQ(origin_of(c.address), c.origin) << c.address;
  }
}

}  // namespace
}  // namespace layer_test
