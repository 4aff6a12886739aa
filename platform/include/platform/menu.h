#pragma once

#include <string>
#include <vector>

namespace platform {

enum class Enabled { no, yes };
enum class Checked { no, yes };
enum class MenuItemKind { plain, check };

// A menu item as the menu layer created it. `id` is the unique text the layer gave it.
// A check item flips its own mark each time it is chosen.
struct MenuItem {
  std::string id;
  std::string text;
  MenuItemKind kind = MenuItemKind::plain;
  Enabled enabled = Enabled::yes;
  Checked checked = Checked::no;
};

struct Menu {
  std::vector<MenuItem> items;
};

struct MenuEvent {
  std::string id;
};

}  // namespace platform
