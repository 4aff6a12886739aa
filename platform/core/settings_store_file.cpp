/*
 * Keeps one settings file's members in memory and writes them back whole. A change goes into
 * members_ under members_mutex_ and is told to the listener; then, with that lock released, it
 * arms a delayed save guarded by auto_save_mutex_. An explicit save cancels the pending one first,
 * and both end in write(), which holds members_mutex_ throughout. No function here holds both
 * locks at once.
 */
#include "settings_store_file.h"

#include "settings_store_io.h"
#include "settings_store_recovery.h"

namespace platform {

std::shared_ptr<SettingsStoreFile> SettingsStoreFile::load(std::filesystem::path path,
                                                           std::shared_ptr<Runtime> runtime,
                                                           StoreService::ChangeListener on_change) {
  remove_stale_temporary_files(path);
  SettingsFileContent content = read_settings_file(path);
  return std::make_shared<SettingsStoreFile>(std::move(path), std::move(content),
                                             std::move(runtime), std::move(on_change));
}

SettingsStoreFile::SettingsStoreFile(std::filesystem::path path, SettingsFileContent content,
                                     std::shared_ptr<Runtime> runtime,
                                     StoreService::ChangeListener on_change)
    : path_(std::move(path)),
      runtime_(std::move(runtime)),
      on_change_(std::move(on_change)),
      members_(std::move(content.members)),
      unusable_file_(content.unusable_file) {}

std::optional<Json> SettingsStoreFile::get(std::string_view key) const {
  std::lock_guard lock(members_mutex_);
  const auto member = members_.find(key);
  if (member == members_.end())
    return std::nullopt;
  return *member;
}

void SettingsStoreFile::set(std::string key, Json value) {
  {
    std::lock_guard lock(members_mutex_);
    set_locked(std::move(key), std::move(value));
  }
  arm_auto_save();
}

std::optional<Json> SettingsStoreFile::update(std::string_view key, const Change& change) {
  std::optional<Json> after;
  {
    std::lock_guard lock(members_mutex_);
    const auto member = members_.find(key);
    std::optional<Json> current;
    if (member != members_.end())
      current = *member;
    // The callback runs with members_mutex_ held, which makes reading and changing one step; it
    // must not call back into this store, as the mutex is not recursive.
    std::optional<Json> changed = change(current);
    // An empty result means no change: nothing is stored, announced or saved.
    if (!changed)
      return current;
    after = *changed;
    set_locked(std::string(key), std::move(*changed));
  }
  arm_auto_save();
  return after;
}

void SettingsStoreFile::set_locked(std::string key, Json value) {
  members_[key] = value;
  // The listener also runs under the lock, so it hears of changes in the order they were made.
  if (on_change_) {
    on_change_(StoreChange{.path = path_,
                           .resource_id = std::nullopt,
                           .key = std::move(key),
                           .value = std::move(value),
                           .exists = true});
  }
}

Result<void> SettingsStoreFile::save() {
  cancel_auto_save();
  return write();
}

void SettingsStoreFile::arm_auto_save() {
  std::lock_guard lock(auto_save_mutex_);
  // A further change moves the due time but starts no second task: with changes at 0 and 60 ms,
  // the task wakes at 100, finds 60 ms left and writes at about 160.
  auto_save_due_ = runtime_->clock().now() + kAutoSaveDelay;
  if (auto_save_pending_)
    return;
  auto_save_pending_ = true;
  const std::uint64_t generation = ++auto_save_generation_;
  // The captured pointer keeps the store alive until the task ends; shared_from_this needs the
  // store to be owned by a shared_ptr, as load() makes it.
  auto_save_task_ = runtime_->spawn(
      [store = shared_from_this(), generation](TaskContext& context) -> Async<void> {
        co_await store->run_auto_save(context, generation);
      });
  // Without a thread for it the save never comes; the next change tries again. (A task that
  // did start cannot have finished: it waits for this lock first.)
  if (auto_save_task_.finished())
    auto_save_pending_ = false;
}

void SettingsStoreFile::cancel_auto_save() {
  std::lock_guard lock(auto_save_mutex_);
  if (!auto_save_pending_)
    return;
  auto_save_pending_ = false;
  auto_save_task_.abort();
  auto_save_task_ = TaskHandle();
}

Async<void> SettingsStoreFile::run_auto_save(TaskContext& context, std::uint64_t generation) {
  while (true) {
    Clock::Duration remaining{};
    {
      std::lock_guard lock(auto_save_mutex_);
      if (!auto_save_pending_ || auto_save_generation_ != generation)
        co_return;
      remaining = auto_save_due_ - runtime_->clock().now();
      if (remaining <= Clock::Duration::zero()) {
        // Cleared before the write, so that a change made during it arms a new save.
        auto_save_pending_ = false;
        auto_save_task_ = TaskHandle();
        break;
      }
    }
    const SleepOutcome slept = co_await context.sleep(remaining);
    if (slept == SleepOutcome::aborted)
      co_return;
  }
  // Nobody waits for the automatic save, so its failure has nowhere to go; the members stay
  // in memory for the next save.
  (void)write();
}

Result<void> SettingsStoreFile::write() {
  std::lock_guard lock(members_mutex_);
  auto folder = create_private_folders(path_.parent_path());
  if (!folder)
    return folder;
  // Formatted before the settings file is touched, so a failure here leaves that file in place.
  auto text = format_settings(members_);
  if (!text)
    return std::unexpected(text.error());
  if (unusable_file_) {
    // Until the file that could not be read is kept, nothing may replace it.
    auto kept = keep_unreadable_file(path_, *unusable_file_);
    if (!kept)
      return kept;
    // Reset only once the file is kept, so that after a failure the next save tries again.
    unusable_file_.reset();
  }
  return replace_file(path_, *text);
}

}  // namespace platform
