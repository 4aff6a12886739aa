#include "platform/url_origin.h"

#include <gtest/gtest.h>

namespace layer_test {
namespace {

using platform::url_origin;

TEST(UrlOriginTest, SchemeHostAndPortOfWebAddressesAndNoneForTheRest) {
  struct Case {
    const char* address;
    std::optional<std::string> origin;
  };
  for (const Case& c : std::initializer_list<Case>{
           // A '%' that starts no escape is kept as it is, so the address still has its origin.
           {"https://www.velmor.example/app?q=100%", "https://www.velmor.example"},
           {"https://www.velmor.example/100%/off#50%", "https://www.velmor.example"},
           {"https://www.velmor.example/app?nc=1#top", "https://www.velmor.example"},
           // The default port is the same origin as none; another scheme's default is not.
           {"https://www.velmor.example:443/", "https://www.velmor.example"},
           {"http://www.velmor.example:80/", "http://www.velmor.example"},
           {"http://www.velmor.example:443/", "http://www.velmor.example:443"},
           {"https://www.velmor.example:8443/x", "https://www.velmor.example:8443"},
           {"wss://www.velmor.example:443/socket", "wss://www.velmor.example"},
           {"ws://www.velmor.example:8080/", "ws://www.velmor.example:8080"},
           {"ftp://www.velmor.example:21/file", "ftp://www.velmor.example"},
           // Scheme and host compare canonical: case, escapes and address forms fold.
           {"HTTPS://WWW.Velmor.Example/", "https://www.velmor.example"},
           {"https://www.velmor%2Eexample/", "https://www.velmor.example"},
           {"http://[0:0::1]:8080/", "http://[::1]:8080"},
           {"http://0x7f.1/", "http://127.0.0.1"},
           // Userinfo is no part of the origin.
           {"https://user:secret@www.velmor.example/", "https://www.velmor.example"},
           {"https://user@www.velmor.example:8443/", "https://www.velmor.example:8443"},
           {"https://evil.example@www.velmor.example/", "https://www.velmor.example"},
           // Addresses off the web have no origin to compare.
           {"about:blank", std::nullopt},
           {"data:text/html,hi", std::nullopt},
           {"file:///home/user/page.html", std::nullopt},
           {"mailto:someone@velmor.example", std::nullopt},
           {"velmor-app://www.velmor.example/page", std::nullopt},
           // Nor do addresses that do not parse.
           {"https://", std::nullopt},
           {"https://www.velmor.example:99999/", std::nullopt},
           {"https://www velmor.example/", std::nullopt},
           {"/app/relative", std::nullopt},
           {"not an address", std::nullopt},
           {"", std::nullopt},
       }) {
    EXPECT_EQ(url_origin(c.address), c.origin) << c.address;
  }
}

}  // namespace
}  // namespace layer_test
