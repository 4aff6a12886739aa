/*
 * Finds the first item with the given id and changes its mark in the caller's Menu. Choosing flips
 * a check item; other kinds only yield the event.
 */
#include "platform/menu_choice.h"

#include <algorithm>

namespace platform {

std::optional<MenuEvent> choose_menu_item(Menu& menu, std::string_view id) {
  auto item = std::ranges::find(menu.items, id, &MenuItem::id);
  if (item == menu.items.end()) {
    return std::nullopt;
  }
  if (item->kind == MenuItemKind::check) {
    item->checked = item->checked == Checked::yes ? Checked::no : Checked::yes;
  }
  return MenuEvent{.id = item->id};
}

bool set_menu_item_checked(Menu& menu, std::string_view id, Checked checked) {
  auto item = std::ranges::find(menu.items, id, &MenuItem::id);
  // An unknown id and an item of another kind both leave the menu unchanged.
  if (item == menu.items.end() || item->kind != MenuItemKind::check) {
    return false;
  }
  item->checked = checked;
  return true;
}

}  // namespace platform
