#include <pthread.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/thread.h"

namespace platform::detail {

namespace {

// Linux keeps at most 15 bytes of a thread's name; a longer one makes the call fail.
constexpr std::size_t MAX_THREAD_NAME_BYTES = 15;

// What the new thread owns: its body and its name. The thread frees it itself, so that a
// thread that is never joined does not reach back into its handle.
struct Launch {
  std::string name;
  std::move_only_function<void()> body;
};

void* run_launch(void* argument) {
  std::unique_ptr<Launch> launch(static_cast<Launch*>(argument));
  // Naming the thread from inside avoids racing its start; a name the system refuses only
  // costs the debugger a label.
  (void)pthread_setname_np(pthread_self(), launch->name.c_str());
  launch->body();
  return nullptr;
}

Error system_error(int code) {
  return Error{std::strerror(code)};
}

}  // namespace

struct NativeThread {
  pthread_t handle{};
  bool joined = false;
};

Result<NativeThreadHandle> start_native_thread(const std::string& name, std::size_t stack_size,
                                               std::move_only_function<void()> body) {
  pthread_attr_t attributes;
  if (int code = pthread_attr_init(&attributes); code != 0) {
    return std::unexpected(system_error(code));
  }
  struct AttributesGuard {
    pthread_attr_t& attributes;
    ~AttributesGuard() { (void)pthread_attr_destroy(&attributes); }
  } attributes_guard{attributes};
  if (int code = pthread_attr_setstacksize(&attributes, stack_size); code != 0) {
    return std::unexpected(system_error(code));
  }

  auto launch =
      std::make_unique<Launch>(Launch{name.substr(0, MAX_THREAD_NAME_BYTES), std::move(body)});
  pthread_t handle{};
  if (int code = pthread_create(&handle, &attributes, &run_launch, launch.get()); code != 0) {
    // No handle is made for a thread that does not exist: detaching one would pass the
    // system a thread id it never gave out.
    return std::unexpected(system_error(code));
  }
  (void)launch.release();  // the thread owns it now
  return NativeThreadHandle(new NativeThread{.handle = handle});
}

void join_native_thread(NativeThread& thread) {
  if (thread.joined)
    return;
  (void)pthread_join(thread.handle, nullptr);
  thread.joined = true;
}

void destroy_native_thread(NativeThread* thread) {
  if (thread == nullptr)
    return;
  // A thread nobody waited for runs on by itself; it owns everything it touches.
  if (!thread->joined)
    (void)pthread_detach(thread->handle);
  delete thread;
}

}  // namespace platform::detail
