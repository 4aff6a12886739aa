/*
 * Makes menu items with ids drawn from one counter and gathers items into a menu, which is refused
 * if two of them share an id.
 */
#include "platform/menu_factory.h"

#include <set>

namespace platform {

Result<MenuItem> MenuFactory::check_item_create(std::string text, Enabled enabled,
                                                Checked checked) {
  return MenuItem{.id = next_id(),
                  .text = std::move(text),
                  .kind = MenuItemKind::check,
                  .enabled = enabled,
                  .checked = checked};
}

Result<MenuItem> MenuFactory::item_create(std::string text, Enabled enabled) {
  return MenuItem{.id = next_id(),
                  .text = std::move(text),
                  .kind = MenuItemKind::plain,
                  .enabled = enabled,
                  .checked = Checked::no};
}

Result<Menu> MenuFactory::menu_create(std::vector<MenuItem> items) const {
  // The set holds views into the items' own ids, so the items may be moved only after the loop.
  std::set<std::string_view> ids;
  for (const MenuItem& item : items) {
    if (!ids.insert(item.id).second) {
      return fail("The menu holds the item id \"" + item.id + "\" twice");
    }
  }
  return Menu{.items = std::move(items)};
}

std::string MenuFactory::next_id() {
  // The atomic increment returns the old number, so simultaneous calls get different ids. Relaxed
  // order is enough because no other data is published through the counter.
  return "menu-item-" + std::to_string(next_number_.fetch_add(1, std::memory_order_relaxed));
}

}  // namespace platform
