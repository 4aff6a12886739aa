#include "url_opener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "private_session.h"

namespace velmor_test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A default handler for https addresses that writes the address it gets to a file, set up
// the way a desktop records its choice: a desktop entry and mimeapps.list.
class UrlOpenerTest : public testing::Test {
 protected:
  void SetUp() override {
    const PrivateSession& session = PrivateSession::current();
    record_ = session.root() / "opened.txt";
    fs::remove(record_);
    const fs::path applications = session.data_home() / "applications";
    fs::create_directories(applications);
    std::ofstream(applications / "velmor-recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\n"
        << "Exec=/bin/sh -c 'printf %%s \"$1\" > " << (record_.string() + ".part") << " && mv "
        << (record_.string() + ".part") << " " << record_.string() << "' sh %u\n"
        << "MimeType=x-scheme-handler/https;\nNoDisplay=true\n";
    std::ofstream(session.config_home() / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=velmor-recorder.desktop\n";
  }

  // The handler runs as a process of its own; wait, within a bound, for what it wrote.
  std::string recorded_address() const {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!fs::exists(record_)) {
      if (std::chrono::steady_clock::now() > deadline) {
        return "(the handler never ran)";
      }
      std::this_thread::sleep_for(10ms);
    }
    std::ifstream file(record_);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fs::path record_;
  platform::gtk::GioUrlOpener opener_;
};

TEST_F(UrlOpenerTest, HandsTheAddressToTheDefaultHandlerOfItsScheme) {
  const std::string address = "https://www.velmor.example/notice?id=7&x=a%20b#top";
  auto opened = opener_.open(address);
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(recorded_address(), address);
}

TEST_F(UrlOpenerTest, WorksFromAWorkerThread) {
  platform::Result<void> opened;
  std::thread worker([&] { opened = opener_.open("https://www.velmor.example/a"); });
  worker.join();
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(recorded_address(), "https://www.velmor.example/a");
}

TEST_F(UrlOpenerTest, FailsForAddressesWithoutAHandlerOrAScheme) {
  for (const char* address : {"velmor-unknown-scheme://x", "relative/path", ""}) {
    EXPECT_FALSE(opener_.open(address)) << address;
  }
  EXPECT_FALSE(fs::exists(record_));
}

}  // namespace
}  // namespace velmor_test
