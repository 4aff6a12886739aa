#include "push/push_token.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fake/fake_app.h"

namespace {

using platform::Json;
using push::get_push_token;

class PushTokenTest : public ::testing::Test {
 protected:
  ~PushTokenTest() override { app_->clock().advance(std::chrono::seconds(1)); }

  std::shared_ptr<platform::SettingsStore> store() {
    return *app_->settings().open("settings.json");
  }

  // The file as saved, or an empty object while there is none.
  Json saved() const {
    std::ifstream file(app_->data_folder() / "settings.json");
    if (!file)
      return Json::object();
    std::stringstream text;
    text << file.rdbuf();
    return Json::parse(text.str());
  }

  std::shared_ptr<platform::fake::FakeApp> app_ = platform::fake::FakeApp::create();
};

bool well_formed(const std::string& token) {
  static const std::regex kForm(R"(VelPushToken\[[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}\])");
  return std::regex_match(token, kForm);
}

TEST_F(PushTokenTest, MakesStoresAndSavesOneTokenThenKeepsIt) {
  const std::string first = get_push_token(*app_);
  EXPECT_EQ(first.size(), 46u);
  EXPECT_TRUE(well_formed(first)) << first;
  EXPECT_EQ(saved()["pushToken"], first);

  const auto sets_before = app_->store_changes().size();
  EXPECT_EQ(get_push_token(*app_), first);
  EXPECT_EQ(app_->store_changes().size(), sets_before);  // a kept token writes nothing
}

TEST_F(PushTokenTest, KeepsAStoredValueThatStartsWithThePrefixAndReplacesAnyOther) {
  struct Case {
    const char* what;
    Json stored;
    bool kept;
  };
  const Case cases[] = {
      {"the prefix alone", "VelPushToken[", true},
      {"the prefix and anything", "VelPushToken[not hex at all", true},
      {"12 characters of the prefix", "VelPushToken", false},
      {"the prefix in another case", "velpushtoken[0123]", false},
      {"empty", "", false},
      {"number", 5, false},
      {"boolean", true, false},
      {"null", nullptr, false},
      {"array", Json::array({"VelPushToken["}), false},
      {"object", Json{{"token", "VelPushToken["}}, false},
  };
  for (const Case& c : cases) {
    store()->set("pushToken", c.stored);
    const std::string token = get_push_token(*app_);
    if (c.kept) {
      EXPECT_EQ(token, c.stored.get<std::string>()) << c.what;
    } else {
      EXPECT_TRUE(well_formed(token)) << c.what << ": " << token;
      EXPECT_EQ(saved()["pushToken"], token) << c.what;
    }
  }
}

TEST_F(PushTokenTest, EveryMadeTokenHasTheVersionAndVariantDigits) {
  for (int i = 0; i < 200; ++i) {
    const auto token = push::make_push_token(push::secure_random_bytes);
    ASSERT_TRUE(token);
    EXPECT_TRUE(well_formed(*token)) << *token;
  }
  // All-ones and all-zeros random bytes still give the fixed digits.
  for (const std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xff}}) {
    const auto token = push::make_push_token([fill](std::span<std::uint8_t> bytes) {
      std::ranges::fill(bytes, fill);
      return true;
    });
    ASSERT_TRUE(token);
    EXPECT_TRUE(well_formed(*token)) << *token;
  }
}

TEST_F(PushTokenTest, AFailedRandomSourceGivesTheEmptyTextAndWritesNothing) {
  store()->set("pushToken", 5);
  const auto sets_before = app_->store_changes().size();
  EXPECT_EQ(get_push_token(*app_, [](std::span<std::uint8_t>) { return false; }), "");
  EXPECT_EQ(app_->store_changes().size(), sets_before);
  EXPECT_EQ(store()->get("pushToken"), Json(5));
}

TEST(PushTokenWithoutStoreTest, AStoreThatCannotOpenGivesTheEmptyText) {
  auto app = platform::fake::FakeApp::create(platform::fake::DataFolder::unresolvable);
  EXPECT_EQ(get_push_token(*app), "");
  EXPECT_TRUE(app->store_changes().empty());
}

TEST_F(PushTokenTest, TwoFirstCallsAtOnceBothGetTheStoredToken) {
  for (int round = 0; round < 20; ++round) {
    store()->set("pushToken", nullptr);
    std::atomic<bool> go = false;
    std::string tokens[2];
    std::vector<std::thread> callers;
    for (std::string& token : tokens) {
      callers.emplace_back([&] {
        while (!go) {
        }
        token = get_push_token(*app_);
      });
    }
    go = true;
    for (std::thread& caller : callers)
      caller.join();
    EXPECT_EQ(tokens[0], tokens[1]);
    EXPECT_EQ(store()->get("pushToken"), Json(tokens[0]));
  }
}

}  // namespace
