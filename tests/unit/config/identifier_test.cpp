/*
 * Checks how an application identifier is derived from a host name, one table row per host.
 */
#include "config/identifier.h"

#include <gtest/gtest.h>

namespace {

struct IdentifierCase {
  const char* host;
  const char* identifier;
};

class IdentifierForHost : public testing::TestWithParam<IdentifierCase> {};

TEST_P(IdentifierForHost, ReversesTheLabelsOfTheHostsDomain) {
  EXPECT_EQ(config::identifier_for_host(GetParam().host), GetParam().identifier);
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, IdentifierForHost,
    testing::Values(IdentifierCase{"www.velmor.example", "example.velmor.desktop"},
                    IdentifierCase{"app.member.service.co.kr", "kr.co.service.member.desktop"},
                    IdentifierCase{"velmor.example", "example.desktop"},
                    IdentifierCase{"www.velmor.example.", "example.velmor.desktop"},
                    IdentifierCase{"localhost", "localhost.desktop"}));

}  // namespace
