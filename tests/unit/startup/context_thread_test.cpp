/*
 * Starts real threads through platform::thread_spawn_with_stack and checks their name, stack and
 * errors. Failure can show at two points: the spawn result reports a thread that could not be
 * created, and the joined result reports a body that failed.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <string>

#include "lib/run_app.h"
#include "platform/thread.h"

namespace {

// Filled in on the new thread and handed back through join. The defaults fail the test's checks if
// a reading is missing.
struct ThreadFacts {
  std::string name;
  std::size_t stack_size = 0;
  bool other_thread = false;
};

platform::Result<ThreadFacts> observe_thread(pthread_t caller) {
  ThreadFacts facts;
  // Linux needs room for at least 16 bytes here; zero-filling leaves an empty name if the call
  // fails.
  char name[32] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  facts.name = name;
  pthread_attr_t attributes;
  // The attributes may be destroyed only after they were read successfully; otherwise the size
  // stays 0.
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    pthread_attr_getstacksize(&attributes, &facts.stack_size);
    pthread_attr_destroy(&attributes);
  }
  facts.other_thread = !pthread_equal(caller, pthread_self());
  return facts;
}

TEST(ContextThread, RunsTheBodyOnANamedThreadWithTheStackAskedFor) {
  // Taken before the spawn, because pthread_self() inside the body would name the new thread.
  const pthread_t caller = pthread_self();
  auto thread = platform::thread_spawn_with_stack<ThreadFacts>(
      std::string(lib::CONTEXT_THREAD_NAME), lib::CONTEXT_STACK_SIZE,
      [caller] { return observe_thread(caller); });
  ASSERT_TRUE(thread.has_value()) << thread.error().message;
  auto facts = std::move(*thread).join();
  ASSERT_TRUE(facts.has_value()) << facts.error().message;
  EXPECT_TRUE(facts->other_thread);
  EXPECT_EQ(facts->name, "velmor-context");
  // At least, not exactly, since the system may provide more than was asked for.
  EXPECT_GE(facts->stack_size, std::size_t{8 * 1024 * 1024});
  EXPECT_EQ(lib::CONTEXT_STACK_SIZE, 8'388'608u);
}

// Linux keeps 15 characters and a terminator, so the name ends after "a-name-far-long".
TEST(ContextThread, NamesLongerThanTheSystemKeepsAreCut) {
  auto thread = platform::thread_spawn_with_stack<ThreadFacts>(
      "a-name-far-longer-than-fifteen-bytes", 1024 * 1024,
      [caller = pthread_self()] { return observe_thread(caller); });
  ASSERT_TRUE(thread.has_value()) << thread.error().message;
  auto facts = std::move(*thread).join();
  ASSERT_TRUE(facts.has_value());
  EXPECT_EQ(facts->name, "a-name-far-long");
}

// One byte is below the system's minimum stack size, so the request is refused before a thread
// exists and the body never runs.
TEST(ContextThread, AStackTheSystemRefusesGivesTheSystemsError) {
  bool ran = false;
  auto thread = platform::thread_spawn_with_stack<int>("tiny", 1, [&] {
    ran = true;
    return platform::Result<int>(1);
  });
  ASSERT_FALSE(thread.has_value());
  EXPECT_EQ(thread.error().message, "Invalid argument");
  EXPECT_FALSE(ran);
}

// A stack larger than the address space passes the attribute check and makes the creation
// itself fail, as a system out of threads or memory does.
TEST(ContextThread, AThreadTheSystemCannotCreateGivesTheSystemsError) {
  bool ran = false;
  // 2 to the power of 50 bytes is 1 PiB, which needs a 64-bit size_t.
  auto thread = platform::thread_spawn_with_stack<int>("huge", std::size_t{1} << 50, [&] {
    ran = true;
    return platform::Result<int>(1);
  });
  ASSERT_FALSE(thread.has_value());
  EXPECT_EQ(thread.error().message, "Resource temporarily unavailable");
  EXPECT_FALSE(ran);
}

TEST(ContextThread, BodysFailureIsTheJoinedResult) {
  auto thread = platform::thread_spawn_with_stack<int>(
      "failing", 1024 * 1024, [] { return platform::Result<int>(platform::fail("broken")); });
  ASSERT_TRUE(thread.has_value());
  auto result = std::move(*thread).join();
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().message, "broken");
}

}  // namespace
