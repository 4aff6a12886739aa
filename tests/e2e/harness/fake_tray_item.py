#!/usr/bin/python3
"""A small StatusNotifierItem with a dbusmenu menu, to check the fake tray host and
tray_client against an item that follows the protocols. Prints each call it receives as a
JSON line on stdout.

  fake_tray_item.py
"""

import json
import os
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

ITEM_PATH = "/StatusNotifierItem"
MENU_PATH = "/MenuBar"
ITEM_INTERFACE = "org.kde.StatusNotifierItem"
MENU_INTERFACE = "com.canonical.dbusmenu"
PROPERTIES = "org.freedesktop.DBus.Properties"

MENU = [
    (1, {"label": "항상위", "toggle-type": "checkmark", "toggle-state": 1}),
    (2, {"label": "로그아웃"}),
    (3, {"label": "종료", "enabled": False}),
]


def report(call, **fields):
    print(json.dumps({"call": call, **fields}, ensure_ascii=False), flush=True)


class Item(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, ITEM_PATH)

    def properties(self):
        pixels = dbus.ByteArray(b"\xff\x3b\x5b\xdb" * 16 * 16)
        return {
            "Category": "ApplicationStatus",
            "Id": "fake-tray-item",
            "Title": "누리온빛",
            "Status": "Active",
            "IconPixmap": dbus.Array([dbus.Struct((16, 16, pixels), signature="iiay")],
                                     signature="(iiay)"),
            "ToolTip": dbus.Struct(("", dbus.Array([], signature="(iiay)"), "누리온빛", ""),
                                   signature="sa(iiay)ss"),
            "ItemIsMenu": dbus.Boolean(False),
            "Menu": dbus.ObjectPath(MENU_PATH),
        }

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties()[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties()

    @dbus.service.method(ITEM_INTERFACE, in_signature="ii")
    def Activate(self, x, y):
        report("Activate", x=int(x), y=int(y))

    @dbus.service.method(ITEM_INTERFACE, in_signature="ii")
    def SecondaryActivate(self, x, y):
        report("SecondaryActivate", x=int(x), y=int(y))

    @dbus.service.method(ITEM_INTERFACE, in_signature="ii")
    def ContextMenu(self, x, y):
        report("ContextMenu", x=int(x), y=int(y))


class Menu(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, MENU_PATH)

    @dbus.service.method(MENU_INTERFACE, in_signature="iias", out_signature="u(ia{sv}av)")
    def GetLayout(self, parent_id, depth, property_names):
        children = [dbus.Struct((item_id, dbus.Dictionary(properties, signature="sv"),
                                 dbus.Array([], signature="v")), signature="ia{sv}av",
                                variant_level=1)
                    for item_id, properties in MENU]
        root = dbus.Struct((0, dbus.Dictionary({"children-display": "submenu"}, signature="sv"),
                            dbus.Array(children, signature="v")), signature="ia{sv}av")
        return (dbus.UInt32(1), root)

    @dbus.service.method(MENU_INTERFACE, in_signature="i", out_signature="b")
    def AboutToShow(self, item_id):
        report("AboutToShow", id=int(item_id))
        return False

    @dbus.service.method(MENU_INTERFACE, in_signature="isvu")
    def Event(self, item_id, event_id, data, timestamp):
        report("Event", id=int(item_id), event=str(event_id))


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    item, menu = Item(bus), Menu(bus)
    name = dbus.service.BusName(f"org.kde.StatusNotifierItem-{os.getpid()}-1", bus)
    watcher = bus.get_object("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher")
    watcher.RegisterStatusNotifierItem(name.get_name(),
                                       dbus_interface="org.kde.StatusNotifierWatcher", timeout=10)
    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, 15, loop.quit)
    loop.run()
    del item, menu, name
    return 0


if __name__ == "__main__":
    sys.exit(main())
