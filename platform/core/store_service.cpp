/*
 * Hands out one shared settings store per file path and saves them all on request. open resolves
 * the data folder, forms the path and loads the store on first use; later opens of that path get
 * the same object. The table keeps a reference to each store, so a store outlives its callers
 * until the service itself goes.
 */
#include <map>
#include <mutex>

#include "platform/settings_store.h"
#include "settings_store_file.h"

namespace platform {
namespace {

class FileStoreService final : public StoreService {
 public:
  FileStoreService(std::shared_ptr<Runtime> runtime, DataFolderResolver data_folder,
                   ChangeListener on_change)
      : runtime_(std::move(runtime)),
        data_folder_(std::move(data_folder)),
        on_change_(std::move(on_change)) {}

  Result<std::shared_ptr<SettingsStore>> open(std::string_view name) override {
    auto folder = data_folder_();
    if (!folder)
      return std::unexpected(folder.error());
    // Normalising makes spellings such as "a/../b" and "b" share one table key, and so one store.
    std::filesystem::path path = (*folder / name).lexically_normal();

    // Loading under the table's lock makes two first opens of a path yield one store.
    std::lock_guard lock(table_mutex_);
    auto& store = stores_[path];
    if (!store)
      store = SettingsStoreFile::load(path, runtime_, on_change_);
    return store;
  }

  void save_all() override {
    // The lock is held through all the writes, so an open on another thread waits until they
    // finish.
    std::lock_guard lock(table_mutex_);
    for (const auto& [path, store] : stores_) {
      // Called on the way out: a failed write cannot be reported to anyone.
      (void)store->save();
    }
  }

 private:
  const std::shared_ptr<Runtime> runtime_;
  const DataFolderResolver data_folder_;
  const ChangeListener on_change_;
  std::mutex table_mutex_;
  std::map<std::filesystem::path, std::shared_ptr<SettingsStoreFile>> stores_;
};

}  // namespace

std::shared_ptr<StoreService> StoreService::create(std::shared_ptr<Runtime> runtime,
                                                   DataFolderResolver data_folder,
                                                   ChangeListener on_change) {
  return std::make_shared<FileStoreService>(std::move(runtime), std::move(data_folder),
                                            std::move(on_change));
}

}  // namespace platform
