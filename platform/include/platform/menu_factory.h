#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/menu.h"

namespace platform {

// Makes menu items with ids that are unique within one factory (one per application), so
// that a menu handler can tell its items apart by id alone. Any thread.
class MenuFactory {
 public:
  [[nodiscard]] Result<MenuItem> check_item_create(std::string text, Enabled enabled,
                                                   Checked checked);
  [[nodiscard]] Result<MenuItem> item_create(std::string text, Enabled enabled);
  // Refuses a menu in which two items share an id: a click could not be told apart.
  [[nodiscard]] Result<Menu> menu_create(std::vector<MenuItem> items) const;

 private:
  std::string next_id();

  std::atomic<std::uint64_t> next_number_{1};
};

}  // namespace platform
