#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/json.h"
#include "platform/runtime.h"

namespace platform {

// One JSON object kept in memory and saved as an indented JSON file. Every operation is
// atomic on its own and may be called from any thread; a sequence of them is not atomic.
class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  virtual const std::filesystem::path& path() const = 0;
  // A copy of the value, or none when the key is absent.
  virtual std::optional<Json> get(std::string_view key) const = 0;
  // Inserts or replaces the member, announces the change and arms the automatic save
  // (100 ms after the last change).
  virtual void set(std::string key, Json value) = 0;
  // Reads the member and, when `change` returns a value, sets it as `set` does, all under the
  // store's one lock, so that no other operation of any thread comes in between. `change`
  // must not call into the store. Returns the member as it is afterwards.
  using Change = std::function<std::optional<Json>(const std::optional<Json>& current)>;
  virtual std::optional<Json> update(std::string_view key, const Change& change) = 0;
  // Cancels a pending automatic save and writes the whole store now.
  [[nodiscard]] virtual Result<void> save() = 0;
};

// The "store://change" announcement: emitted on every set.
struct StoreChange {
  std::filesystem::path path;
  // The number under which the shell tracks the store; none for stores opened natively.
  std::optional<std::uint64_t> resource_id;
  std::string key;
  Json value;
  // A set always leaves the key present; kept for the event's `exists` field.
  bool exists = true;
};

// The settings-store service of one application: the table of open stores, one per resolved
// path, shared by every thread that opens it.
class StoreService {
 public:
  using DataFolderResolver = std::function<Result<std::filesystem::path>()>;
  // Called on the thread that sets, under the store's lock, so that announcements come in
  // the order of the changes: it must not call back into the store.
  using ChangeListener = std::function<void(const StoreChange&)>;

  virtual ~StoreService() = default;
  // Resolves `name` against the application's data folder; fails only when that folder
  // cannot be determined. The first open of a path loads the file; later opens of the same
  // path return the same store.
  [[nodiscard]] virtual Result<std::shared_ptr<SettingsStore>> open(std::string_view name) = 0;
  // Writes every open store once more; errors are dropped. Called when the application
  // exits through its event loop.
  virtual void save_all() = 0;

  static std::shared_ptr<StoreService> create(std::shared_ptr<Runtime> runtime,
                                              DataFolderResolver data_folder,
                                              ChangeListener on_change);
};

// The per-user data folder named after the application's identifier:
// $XDG_DATA_HOME/<identifier> when XDG_DATA_HOME is absolute, else ~/.local/share/<identifier>.
[[nodiscard]] Result<std::filesystem::path> xdg_data_folder(std::string_view identifier);

}  // namespace platform
