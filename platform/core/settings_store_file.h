#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/runtime.h"
#include "platform/settings_store.h"
#include "settings_store_io.h"

namespace platform {

// The settings store of one file: its members in memory under one lock, written back whole
// by every save, with at most one automatic save pending.
class SettingsStoreFile final : public SettingsStore,
                                public std::enable_shared_from_this<SettingsStoreFile> {
 public:
  static constexpr Clock::Duration kAutoSaveDelay = std::chrono::milliseconds(100);

  // Removes the temporary files of saves that were cut short, then loads the file; a file
  // that cannot be read as a JSON object gives an empty store, and the first save keeps it
  // aside before replacing it.
  static std::shared_ptr<SettingsStoreFile> load(std::filesystem::path path,
                                                 std::shared_ptr<Runtime> runtime,
                                                 StoreService::ChangeListener on_change);

  SettingsStoreFile(std::filesystem::path path, SettingsFileContent content,
                    std::shared_ptr<Runtime> runtime, StoreService::ChangeListener on_change);

  const std::filesystem::path& path() const override { return path_; }
  std::optional<Json> get(std::string_view key) const override;
  void set(std::string key, Json value) override;
  std::optional<Json> update(std::string_view key, const Change& change) override;
  [[nodiscard]] Result<void> save() override;

 private:
  // Must hold `members_mutex_`.
  void set_locked(std::string key, Json value);
  void arm_auto_save();
  void cancel_auto_save();
  Async<void> run_auto_save(TaskContext& context, std::uint64_t generation);
  [[nodiscard]] Result<void> write();

  const std::filesystem::path path_;
  const std::shared_ptr<Runtime> runtime_;
  const StoreService::ChangeListener on_change_;

  mutable std::mutex members_mutex_;
  Json members_;
  // The file found unusable at load, until a save has kept it aside.
  std::optional<FileIdentity> unusable_file_;

  // The pending automatic save. A set moves its due time; the task sleeps until then. The
  // generation tells a task that was cancelled apart from the one armed after it.
  std::mutex auto_save_mutex_;
  bool auto_save_pending_ = false;
  std::uint64_t auto_save_generation_ = 0;
  Clock::TimePoint auto_save_due_{};
  TaskHandle auto_save_task_;
};

}  // namespace platform
