"""What a tray host does with an item, for tests: find the items that registered with the
fake tray host, read an item's properties and menu, click the icon and the menu items.

Every D-Bus call is bounded by CALL_TIMEOUT_SECONDS; every wait by the timeout it is given.
"""

import time

import dbus

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
WATCHER_INTERFACE = "org.kde.StatusNotifierWatcher"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"
CALL_TIMEOUT_SECONDS = 10
POLL_INTERVAL_SECONDS = 0.05

# The values that com.canonical.dbusmenu gives a property that an item leaves out.
MENU_PROPERTY_DEFAULTS = {
    "type": "standard",
    "label": "",
    "enabled": True,
    "visible": True,
    "toggle-type": "",
    "toggle-state": -1,
    "children-display": "",
}


class TrayError(Exception):
    pass


def plain(value):
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Byte, dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16,
                          dbus.UInt32, dbus.UInt64)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, dbus.Dictionary):
        return {str(key): plain(item) for key, item in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        if getattr(value, "signature", None) == "y":
            return {"bytes": len(value)}
        return [plain(item) for item in value]
    if isinstance(value, (bytes, dbus.ByteArray)):
        return {"bytes": len(value)}
    return value


def pixmap_sizes(pixmaps):
    """IconPixmap is a list of (width, height, ARGB bytes); the bytes are left out."""
    return [{"width": int(width), "height": int(height), "bytes": len(data)}
            for width, height, data in pixmaps]


class TrayItem:
    def __init__(self, bus, item):
        slash = item.index("/")
        self.id = item
        self.bus_name, self.path = item[:slash], item[slash:]
        self.bus = bus
        self.object = bus.get_object(self.bus_name, self.path, introspect=False)

    def properties(self):
        """Every org.kde.StatusNotifierItem property as plain values."""
        values = self.object.GetAll(ITEM_INTERFACE, dbus_interface=PROPERTIES,
                                    timeout=CALL_TIMEOUT_SECONDS)
        result = {}
        for name, value in values.items():
            if name in ("IconPixmap", "AttentionIconPixmap", "OverlayIconPixmap"):
                result[str(name)] = pixmap_sizes(value)
            elif name == "ToolTip":
                icon_name, icon_pixmaps, title, text = value
                result["ToolTip"] = {"icon_name": str(icon_name),
                                     "icon_pixmap": pixmap_sizes(icon_pixmaps),
                                     "title": str(title), "text": str(text)}
            else:
                result[str(name)] = plain(value)
        return result

    def property(self, name):
        return self.properties().get(name)

    def activate(self, x=0, y=0):
        """A left click on the icon, as tray hosts report it."""
        self.object.Activate(dbus.Int32(x), dbus.Int32(y), dbus_interface=ITEM_INTERFACE,
                             timeout=CALL_TIMEOUT_SECONDS)

    def secondary_activate(self, x=0, y=0):
        """A middle click on the icon."""
        self.object.SecondaryActivate(dbus.Int32(x), dbus.Int32(y),
                                      dbus_interface=ITEM_INTERFACE, timeout=CALL_TIMEOUT_SECONDS)

    def context_menu(self, x=0, y=0):
        """A right click on the icon, for items that draw their own menu."""
        self.object.ContextMenu(dbus.Int32(x), dbus.Int32(y), dbus_interface=ITEM_INTERFACE,
                                timeout=CALL_TIMEOUT_SECONDS)

    def scroll(self, delta, orientation="vertical"):
        self.object.Scroll(dbus.Int32(delta), orientation, dbus_interface=ITEM_INTERFACE,
                           timeout=CALL_TIMEOUT_SECONDS)

    def menu_object(self):
        menu_path = self.object.Get(ITEM_INTERFACE, "Menu", dbus_interface=PROPERTIES,
                                    timeout=CALL_TIMEOUT_SECONDS)
        return self.bus.get_object(self.bus_name, str(menu_path), introspect=False)

    def menu(self):
        """The menu's top-level entries in order: id, label, type, enabled, visible,
        toggle-type, toggle-state (defaults filled in) and children (same form)."""
        menu = self.menu_object()
        # A host asks AboutToShow before it shows the menu; menus may fill themselves then.
        try:
            menu.AboutToShow(dbus.Int32(0), dbus_interface=MENU_INTERFACE,
                             timeout=CALL_TIMEOUT_SECONDS)
        except dbus.exceptions.DBusException:
            pass
        _revision, root = menu.GetLayout(dbus.Int32(0), dbus.Int32(-1), dbus.Array([], signature="s"),
                                         dbus_interface=MENU_INTERFACE, timeout=CALL_TIMEOUT_SECONDS)
        return [menu_entry(child) for child in root[2]]

    def click_menu_item(self, label=None, item_id=None):
        """Sends "clicked" for the entry with that id, or with that label (mnemonic marks
        ignored); returns the id clicked."""
        if item_id is None:
            item_id = self.menu_item_id(label)
        menu = self.menu_object()
        menu.Event(dbus.Int32(item_id), "clicked", dbus.Int32(0, variant_level=1),
                   dbus.UInt32(int(time.time()) & 0xFFFFFFFF), dbus_interface=MENU_INTERFACE,
                   timeout=CALL_TIMEOUT_SECONDS)
        return item_id

    def menu_item_id(self, label):
        entries = self.menu()
        for entry in entries:
            if entry["label"] == label or entry["label"].replace("_", "") == label:
                return entry["id"]
        raise TrayError(f"no menu entry {label!r}; the menu has "
                        f"{[entry['label'] for entry in entries]}")


def menu_entry(node):
    item_id, properties, children = node
    entry = dict(MENU_PROPERTY_DEFAULTS)
    entry.update({str(name): plain(value) for name, value in properties.items()})
    entry["id"] = int(item_id)
    entry["children"] = [menu_entry(child) for child in children]
    return entry


class Tray:
    def __init__(self, bus=None):
        self.bus = bus or dbus.SessionBus()
        self.watcher = self.bus.get_object(WATCHER_NAME, WATCHER_PATH, introspect=False)

    def items(self):
        items = self.watcher.Get(WATCHER_INTERFACE, "RegisteredStatusNotifierItems",
                                 dbus_interface=PROPERTIES, timeout=CALL_TIMEOUT_SECONDS)
        return [str(item) for item in items]

    def owner_pid(self, item):
        """The process that owns the item's bus name, or None once nobody owns it."""
        bus_name = item.split("/", 1)[0]
        try:
            return int(self.bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                           introspect=False).GetConnectionUnixProcessID(
                bus_name, dbus_interface="org.freedesktop.DBus", timeout=CALL_TIMEOUT_SECONDS))
        except dbus.exceptions.DBusException:
            return None

    def wait_for_item(self, timeout=10.0, pid=None):
        """The first registered item (of the process `pid`, when given), waiting for one to
        register. Right after a client has ended, the host may still list its item for a
        moment; a test that starts a client again passes its pid."""
        deadline = time.monotonic() + timeout
        while True:
            items = [item for item in self.items()
                     if pid is None or self.owner_pid(item) == pid]
            if items:
                return TrayItem(self.bus, items[0])
            if time.monotonic() >= deadline:
                owner = "" if pid is None else f" by process {pid}"
                raise TrayError(f"no tray item registered{owner} within {timeout:.0f} s")
            time.sleep(POLL_INTERVAL_SECONDS)

    def item(self, item_id=None):
        if item_id is None:
            items = self.items()
            if not items:
                raise TrayError("no tray item is registered")
            item_id = items[0]
        return TrayItem(self.bus, item_id)
