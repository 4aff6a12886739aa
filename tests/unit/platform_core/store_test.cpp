/*
 * Exercises the settings store on real files in a temporary folder, with automatic saves timed by
 * a virtual clock. A value goes from set() into memory and to the change listener. It reaches the
 * file through save(), save_all() or a delayed task that runs once the test advances the clock.
 * The tests then read back the file's text, inode or permissions, and count live tasks to see
 * whether a save is still pending.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <barrier>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fake/virtual_clock.h"
#include "platform/settings_store.h"
#include "temporary_folder.h"

namespace {

using namespace std::chrono_literals;
using platform::Json;
using platform::SettingsStore;
using platform::StoreChange;
using platform::StoreService;
using platform_core_test::read_text;
using platform_core_test::TemporaryFolder;
using platform_core_test::write_text;

// Returns 0 when the path cannot be examined, so tests first check for a non-zero inode before
// they compare two.
ino_t inode_of(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The mask drops the file type bits and keeps the permission, set-id and sticky bits. A path that
// cannot be examined gives 0, which matches none of the expected modes.
unsigned permissions_of(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0;
}

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no defined order, so the names are sorted to make them comparable.
  std::ranges::sort(names);
  return names;
}

class StoreTest : public ::testing::Test {
 protected:
  std::shared_ptr<SettingsStore> open_store(std::string_view name = "settings.json") {
    auto store = service_->open(name);
    if (!store) {
      // ASSERT macros work only in functions that return void, so the failure is recorded here and
      // the null result lets the caller stop.
      ADD_FAILURE() << store.error().message;
      return nullptr;
    }
    return *store;
  }

  // A file written by hand, or by an earlier run.
  void prepare_file(const std::string& text) {
    // Nothing in the fixture creates folder_, so it has to be made before a file can be put there.
    std::filesystem::create_directories(folder_);
    write_text(file_, text);
  }

  std::vector<StoreChange> changes() {
    std::lock_guard lock(changes_mutex_);
    return changes_;
  }

  // Members are initialised in the order declared: folder_ is built from root_ and file_ from
  // folder_. service_ comes last because its callbacks use folder_, the mutex and the change list.
  TemporaryFolder root_;
  // Lies two levels below the root, so a first save has to create more than one folder.
  const std::filesystem::path folder_ = root_.path() / "data" / "app";
  const std::filesystem::path file_ = folder_ / "settings.json";
  std::shared_ptr<platform::fake::VirtualClock> clock_ =
      std::make_shared<platform::fake::VirtualClock>();
  // set() may be called from several threads, and the listener writes to the list that the test
  // reads.
  std::mutex changes_mutex_;
  std::vector<StoreChange> changes_;
  std::shared_ptr<StoreService> service_ = StoreService::create(
      platform::Runtime::create(clock_),
      [this]() -> platform::Result<std::filesystem::path> { return folder_; },
      [this](const StoreChange& change) {
        std::lock_guard lock(changes_mutex_);
        changes_.push_back(change);
      });
};

// Files that hold no JSON object give an empty store and are left alone until the first save,
// which writes only what was set since.
struct UnusableFileCase {
  const char* name;
  std::optional<std::string> content;
};

class UnusableFileTest : public StoreTest,
                         public ::testing::WithParamInterface<UnusableFileCase> {};

TEST_P(UnusableFileTest, GivesAnEmptyStoreAndStaysUntouchedUntilSaved) {
  if (GetParam().content)
    prepare_file(*GetParam().content);
  auto store = open_store();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->get("x"), std::nullopt);
  // Far longer than the automatic save's delay, so a save started by merely opening the store
  // would show.
  clock_->advance(1s);
  // For the missing file both sides are nullopt: opening must not create it.
  EXPECT_EQ(read_text(file_), GetParam().content);

  store->set("x", 1);
  ASSERT_TRUE(store->save());
  // Nothing is salvaged from the old text: the array and the broken object both hold an "x" of 5,
  // and neither value turns up.
  EXPECT_EQ(read_text(file_), "{\n  \"x\": 1\n}");
}

INSTANTIATE_TEST_SUITE_P(Cases, UnusableFileTest,
                         ::testing::Values(UnusableFileCase{"missing", std::nullopt},
                                           UnusableFileCase{"empty", ""},
                                           UnusableFileCase{"array", "[{\"x\": 5}]"},
                                           UnusableFileCase{"string", "\"x\""},
                                           UnusableFileCase{"broken", "{\"x\": 5,"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Bytes that are not UTF-8 in a hand-edited file cost nothing but themselves: every member is
// kept and the bad bytes come back as U+FFFD.
TEST_F(StoreTest, TextThatIsNotUtf8KeepsEveryMember) {
  prepare_file("{\"x\": 5, \"name\": \"a\xff\"}");
  auto store = open_store();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->get("x"), Json(5));
  store->set("y", 1);
  ASSERT_TRUE(store->save());
  // Members are written in key order, whatever their order in the old file or in the calls to
  // set().
  EXPECT_EQ(read_text(file_), "{\n  \"name\": \"a\xef\xbf\xbd\",\n  \"x\": 5,\n  \"y\": 1\n}");
}

TEST_F(StoreTest, UnreadableFileGivesAnEmptyStore) {
  // A folder in the file's place makes reading fail for root too, which removing read permission
  // would not.
  std::filesystem::create_directories(file_);
  auto store = open_store();
  ASSERT_TRUE(store);
  EXPECT_EQ(store->get("x"), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_directory(file_));
}

// The exact text of the file for the members set.
struct FileTextCase {
  const char* name;
  Json members;
  std::string text;
};

class FileTextTest : public StoreTest, public ::testing::WithParamInterface<FileTextCase> {};

TEST_P(FileTextTest, IsIndentedByTwoWithoutAFinalLineBreak) {
  auto store = open_store();
  ASSERT_TRUE(store);
  // With no members set() is never called, and save() must still write a file with an empty
  // object.
  for (const auto& [key, value] : GetParam().members.items())
    store->set(key, value);
  ASSERT_TRUE(store->save());
  EXPECT_EQ(read_text(file_), GetParam().text);
}

// The window case sets x, y, w and h, and the file lists h, w, x and y. Its width is 2^32 - 1,
// which a signed 32-bit number could not hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileTextTest,
    ::testing::Values(
        FileTextCase{"empty", Json::object(), "{}"},
        FileTextCase{"one", {{"alwaysTop", true}}, "{\n  \"alwaysTop\": true\n}"},
        FileTextCase{"window",
                     {{"x", -8}, {"y", 0}, {"w", 4294967295u}, {"h", 600}},
                     "{\n  \"h\": 600,\n  \"w\": 4294967295,\n  \"x\": -8,\n  \"y\": 0\n}"},
        FileTextCase{"nested",
                     {{"list", {1, "two"}}, {"none", nullptr}, {"text", "누리온빛"}},
                     "{\n  \"list\": [\n    1,\n    \"two\"\n  ],\n  \"none\": null,\n"
                     "  \"text\": \"누리온빛\"\n}"},
        FileTextCase{"invalid_utf8", {{"t", "a\xff"}}, "{\n  \"t\": \"a\xef\xbf\xbd\"\n}"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, ForeignMembersAndNumberKindsSurviveEverySave) {
  // The two large integers are the lowest signed and the highest unsigned 64-bit values. Passing
  // them through a double would lose digits of the second. `1e2` is read as a floating-point
  // number, so it is written back as 100.0.
  prepare_file(
      "{\"pushSeq\":-9223372036854775808,\n\t\"custom\" : {\"deep\": [1, \"two\", null]},"
      "\"big\": 18446744073709551615, \"ratio\": 1.5, \"exp\": 1e2, \"x\": 3}");
  auto store = open_store();
  ASSERT_TRUE(store);
  EXPECT_TRUE(store->get("pushSeq")->is_number_integer());
  EXPECT_EQ(store->get("pushSeq"), Json(std::numeric_limits<std::int64_t>::min()));
  EXPECT_TRUE(store->get("big")->is_number_unsigned());
  EXPECT_TRUE(store->get("exp")->is_number_float());

  store->set("x", 4);
  ASSERT_TRUE(store->save());
  // The first change is saved explicitly and this one by the automatic save, so both paths have to
  // carry the foreign members along.
  store->set("y", 5);
  clock_->advance(100ms);
  EXPECT_EQ(read_text(file_),
            "{\n  \"big\": 18446744073709551615,\n  \"custom\": {\n    \"deep\": [\n      1,\n"
            "      \"two\",\n      null\n    ]\n  },\n  \"exp\": 100.0,\n"
            "  \"pushSeq\": -9223372036854775808,\n  \"ratio\": 1.5,\n  \"x\": 4,\n  \"y\": 5\n}");
}

TEST_F(StoreTest, OneStoreAcrossOpensAndThreads) {
  constexpr int kThreads = 8;
  std::vector<std::shared_ptr<SettingsStore>> opened(kThreads);
  // Holds the threads until all eight have arrived, so that their first opens compete. A store
  // that was looked up and created in separate unlocked steps could then come out twice.
  std::barrier start(kThreads);
  {
    // Leaving this scope joins the threads, so every slot is written before the checks read it.
    // Each thread writes only its own slot.
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        auto store = service_->open("settings.json");
        if (store)
          opened[i] = *store;
      });
    }
  }
  ASSERT_TRUE(opened[0]);
  for (const auto& store : opened)
    EXPECT_EQ(store, opened[0]);
  EXPECT_EQ(opened[0]->path(), file_);

  // The value is set through one thread's pointer and read through a fresh open without a save in
  // between, so it can only come from the shared memory.
  std::jthread([&] { opened[3]->set("pushToken", "token"); }).join();
  EXPECT_EQ(open_store()->get("pushToken"), Json("token"));
}

TEST_F(StoreTest, GetGivesACopy) {
  auto store = open_store();
  store->set("list", Json::array({1}));
  auto copy = store->get("list");
  // Changes only the local value. If get() gave access to the stored one, the next read would show
  // two elements.
  copy->push_back(2);
  EXPECT_EQ(store->get("list"), Json::array({1}));
}

TEST_F(StoreTest, SetAnnouncesTheChange) {
  auto store = open_store();
  store->set("pushSeq", 42);
  const auto announced = changes();
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].path, file_);
  EXPECT_EQ(announced[0].resource_id, std::nullopt);
  EXPECT_EQ(announced[0].key, "pushSeq");
  EXPECT_EQ(announced[0].value, Json(42));
  EXPECT_TRUE(announced[0].exists);
}

// Every write puts a new file in place, so a changed inode means a write.
TEST_F(StoreTest, SetThenImmediateSaveWritesOnce) {
  auto store = open_store();
  store->set("x", 1);
  ASSERT_TRUE(store->save());
  const ino_t written = inode_of(file_);
  ASSERT_NE(written, 0u);
  // Passes the time at which the automatic save would have come. An unchanged inode and no live
  // task show that save() also ended the pending one.
  clock_->advance(1s);
  EXPECT_EQ(inode_of(file_), written) << "the automatic save wrote again";
  EXPECT_EQ(clock_->live_tasks(), 0u);
}

TEST_F(StoreTest, AutoSaveComes100msAfterTheLastChange) {
  auto store = open_store();
  store->set("a", 1);
  // The second change at 60 ms starts the delay again. The file must still be missing at 159 ms
  // and be there at 160. A delay counted from the first change would have written it at 100.
  clock_->advance(60ms);
  store->set("b", 2);
  clock_->advance(99ms);
  EXPECT_FALSE(std::filesystem::exists(file_));
  clock_->advance(1ms);
  EXPECT_EQ(read_text(file_), "{\n  \"a\": 1,\n  \"b\": 2\n}");

  const ino_t written = inode_of(file_);
  clock_->advance(1s);
  EXPECT_EQ(inode_of(file_), written);
  EXPECT_EQ(clock_->live_tasks(), 0u);
}

// A runtime that cannot start the first task it is given, as when no thread can be had.
class FirstSpawnFailsRuntime final : public platform::Runtime {
 public:
  explicit FirstSpawnFailsRuntime(std::shared_ptr<platform::Runtime> inner)
      : inner_(std::move(inner)) {}
  platform::TaskHandle spawn(platform::Task task) override {
    // Clears the flag as it reads it, so only the first call gets the empty handle. Such a handle
    // counts as finished, like that of a task that has ended.
    if (std::exchange(first_, false))
      return platform::TaskHandle();
    return inner_->spawn(std::move(task));
  }
  const platform::Clock& clock() const override { return inner_->clock(); }

 private:
  std::shared_ptr<platform::Runtime> inner_;
  bool first_ = true;
};

// The change to "a" gets no task, so even a full second brings no file. The change to "b" starts a
// new save, which writes both members, since the first had stayed in memory.
TEST_F(StoreTest, AutoSaveThatCouldNotStartComesWithTheNextChange) {
  auto service = StoreService::create(
      std::make_shared<FirstSpawnFailsRuntime>(platform::Runtime::create(clock_)),
      [this]() -> platform::Result<std::filesystem::path> { return folder_; },
      [](const StoreChange&) {});
  auto store = service->open("settings.json");
  ASSERT_TRUE(store);
  (*store)->set("a", 1);
  clock_->advance(1s);
  EXPECT_FALSE(std::filesystem::exists(file_));
  (*store)->set("b", 2);
  clock_->advance(100ms);
  EXPECT_EQ(read_text(file_), "{\n  \"a\": 1,\n  \"b\": 2\n}");
}

TEST_F(StoreTest, SaveAllWritesEveryOpenStore) {
  open_store("settings.json")->set("x", 1);
  open_store("other.json")->set("y", 2);
  service_->save_all();
  EXPECT_EQ(read_text(file_), "{\n  \"x\": 1\n}");
  EXPECT_EQ(read_text(folder_ / "other.json"), "{\n  \"y\": 2\n}");
  // Lets tasks that were told to stop return before they are counted.
  clock_->settle();
  EXPECT_EQ(clock_->live_tasks(), 0u) << "an automatic save is still pending";
}

TEST_F(StoreTest, FileIsPrivateToTheUser) {
  prepare_file("{}");
  // Starts with a file that others may read, to show that a save does not take over the old file's
  // permissions.
  std::filesystem::permissions(file_, std::filesystem::perms(0644));
  auto store = open_store();
  store->set("pushToken", "secret");
  ASSERT_TRUE(store->save());
  EXPECT_EQ(permissions_of(file_), 0600u);

  std::filesystem::remove_all(root_.path() / "data");
  // No value has changed since the last save, yet save() must write again and recreate both
  // missing folders, open to the user only.
  ASSERT_TRUE(store->save());
  EXPECT_EQ(permissions_of(file_), 0600u);
  EXPECT_EQ(permissions_of(folder_), 0700u);
  EXPECT_EQ(permissions_of(root_.path() / "data"), 0700u);
}

// Lets writes of this process fail past `bytes` into a file, as on a full disk; root is not
// exempt from it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, write() fails with an error that the store can report.
    previous_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous_;
    // Only the soft limit is lowered. A lowered hard limit could not be raised again without
    // privileges.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  // Also runs when an ASSERT leaves the scope early. The limit holds for the whole process, so it
  // would otherwise break later tests that write files.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    ::signal(SIGXFSZ, previous_handler_);
  }

 private:
  rlimit previous_{};
  sighandler_t previous_handler_;
};

TEST_F(StoreTest, FailedSaveLeavesThePreviousFileWhole) {
  auto store = open_store();
  store->set("x", 1);
  ASSERT_TRUE(store->save());
  const auto previous = read_text(file_);

  // At 64 KiB the value is well over the 4096 bytes allowed below, so the write breaks off
  // partway.
  store->set("pushToken", std::string(64 * 1024, 't'));
  {
    FileSizeLimit limit(4096);
    auto saved = store->save();
    ASSERT_FALSE(saved);
    EXPECT_NE(saved.error().message.find("write"), std::string::npos) << saved.error().message;
  }
  EXPECT_EQ(read_text(file_), previous);
  // A half-written temporary file left in the folder would appear as a second name.
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{"settings.json"});

  // The members stayed in memory and reach the file with the next save.
  ASSERT_TRUE(store->save());
  EXPECT_EQ(Json::parse(*read_text(file_))["pushToken"].get<std::string>().size(), 64u * 1024);
}

TEST_F(StoreTest, SaveFailsWhenTheFolderCannotBeMade) {
  std::filesystem::create_directories(root_.path());
  // A plain file named "data" stands where a parent folder is needed, so creating the folders
  // fails whatever the user's rights.
  write_text(root_.path() / "data", "a file where the folder should be");
  auto store = open_store();
  store->set("x", 1);
  auto saved = store->save();
  ASSERT_FALSE(saved);
  EXPECT_NE(saved.error().message.find(folder_.parent_path().string()), std::string::npos)
      << saved.error().message;

  // The automatic save meets the same failure and drops it.
  store->set("x", 2);
  clock_->advance(100ms);
  // The failed save is not tried again: no task remains, and the value is still readable from
  // memory.
  EXPECT_EQ(clock_->live_tasks(), 0u);
  EXPECT_EQ(store->get("x"), Json(2));
}

TEST(StoreServiceTest, OpenFailsWhenTheDataFolderIsUnknown) {
  auto service = StoreService::create(
      platform::Runtime::create(std::make_shared<platform::fake::VirtualClock>()),
      []() -> platform::Result<std::filesystem::path> { return platform::fail("no folder"); },
      nullptr);
  auto store = service->open("settings.json");
  ASSERT_FALSE(store);
  // open() passes on the error of the folder callback unchanged. The null listener is not reached,
  // since no store exists to announce a change.
  EXPECT_EQ(store.error().message, "no folder");
}

}  // namespace
