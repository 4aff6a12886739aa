/*
 * Mirrors a Menu as one flat level of libdbusmenu items under a root, and keeps the marks in both
 * alike. The Menu held here is the reference: a mark changes there first, through set_checked or a
 * chosen item, and is then written to the exported item. An activation arrives with its heap-held
 * slot, which leads back to the owning menu and the item's index, and ends in the application's
 * handler.
 */
#include "dbusmenu_menu.h"

#include "platform/menu_choice.h"

namespace platform::gtk {
namespace {

// dbusmenu labels mark mnemonics with an underscore; our items have none, so every
// underscore of the text is a literal one.
std::string label_without_mnemonics(const std::string& text) {
  // Only the underscore is doubled, so "my_file" is exported as "my__file" and shows as "my_file"
  // again.
  std::string label;
  label.reserve(text.size());
  for (const char character : text) {
    label += character;
    if (character == '_') {
      label += '_';
    }
  }
  return label;
}

int toggle_state(Checked checked) {
  return checked == Checked::yes ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
                                 : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED;
}

GObjectPtr<DbusmenuMenuitem> exported_item(const MenuItem& item) {
  auto exported = GObjectPtr<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new());
  dbusmenu_menuitem_property_set(exported.get(), DBUSMENU_MENUITEM_PROP_LABEL,
                                 label_without_mnemonics(item.text).c_str());
  dbusmenu_menuitem_property_set_bool(exported.get(), DBUSMENU_MENUITEM_PROP_ENABLED,
                                      item.enabled == Enabled::yes);
  if (item.kind == MenuItemKind::check) {
    dbusmenu_menuitem_property_set(exported.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                   DBUSMENU_MENUITEM_TOGGLE_CHECK);
    dbusmenu_menuitem_property_set_int(exported.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                       toggle_state(item.checked));
  }
  return exported;
}

}  // namespace

Result<std::unique_ptr<DbusmenuMenu>> DbusmenuMenu::create(
    Menu menu, std::function<void(const MenuEvent&)> on_menu_event) {
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<DbusmenuMenu> exported(
      new DbusmenuMenu(std::move(menu), std::move(on_menu_event)));
  // A constructor cannot return a failure, so what the library gave is judged here; on failure the
  // half-built object goes with `exported`.
  if (!exported->root_ || !exported->server_) {
    return fail("The tray menu could not be exported");
  }
  return exported;
}

DbusmenuMenu::DbusmenuMenu(Menu menu, std::function<void(const MenuEvent&)> on_menu_event)
    : menu_(std::move(menu)),
      on_menu_event_(std::move(on_menu_event)),
      root_(GObjectPtr<DbusmenuMenuitem>::adopt(dbusmenu_menuitem_new())),
      server_(GObjectPtr<DbusmenuServer>::adopt(dbusmenu_server_new(object_path))) {
  for (std::size_t index = 0; index < menu_.items.size(); ++index) {
    // The signal handler gets the slot's address, so each slot lives on the heap: growth of slots_
    // moves the pointers, not the slots. Slots are added in item order, so slots_[i] belongs to
    // menu_.items[i], which choose relies on.
    auto slot = std::make_unique<ItemSlot>(
        ItemSlot{.menu = this, .index = index, .exported = exported_item(menu_.items[index])});
    dbusmenu_menuitem_child_append(root_.get(), slot->exported.get());
    activations_.emplace_back(slot->exported.get(), DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                              G_CALLBACK(item_activated), slot.get());
    slots_.push_back(std::move(slot));
  }
  // Set after the loop, so the server is handed a complete tree.
  dbusmenu_server_set_root(server_.get(), root_.get());
}

void DbusmenuMenu::request_open(std::uint32_t timestamp) {
  dbusmenu_menuitem_show_to_user(root_.get(), timestamp);
}

bool DbusmenuMenu::set_checked(std::string_view id, Checked checked) {
  // An id that is refused here leaves the exported items untouched.
  if (!set_menu_item_checked(menu_, id, checked)) {
    return false;
  }
  for (const auto& slot : slots_) {
    if (menu_.items[slot->index].id == id) {
      dbusmenu_menuitem_property_set_int(slot->exported.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                         toggle_state(checked));
    }
  }
  return true;
}

void DbusmenuMenu::item_activated(DbusmenuMenuitem*, guint, gpointer slot) {
  auto* item_slot = static_cast<ItemSlot*>(slot);
  item_slot->menu->choose(item_slot->index);
}

void DbusmenuMenu::choose(std::size_t index) {
  const ItemSlot& slot = *slots_[index];
  // Without an event neither the exported mark nor the handler is touched.
  std::optional<MenuEvent> event = choose_menu_item(menu_, menu_.items[index].id);
  if (!event) {
    return;
  }
  const MenuItem& item = menu_.items[index];
  if (item.kind == MenuItemKind::check) {
    // Written before the handler runs, so a handler that calls set_checked on this item has the
    // last word.
    dbusmenu_menuitem_property_set_int(slot.exported.get(), DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                       toggle_state(item.checked));
  }
  if (on_menu_event_) {
    on_menu_event_(*event);
  }
}

}  // namespace platform::gtk
