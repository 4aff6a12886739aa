#pragma once

#include <optional>
#include <string_view>

#include "platform/menu.h"

namespace platform {

// What the menu layer does when the user chooses the item with that id: a check item flips
// its own mark, and the menu handler is then told the id. None for an id the menu lacks.
std::optional<MenuEvent> choose_menu_item(Menu& menu, std::string_view id);

// Sets the mark of the check item with that id; false when the menu has no such check item.
bool set_menu_item_checked(Menu& menu, std::string_view id, Checked checked);

}  // namespace platform
