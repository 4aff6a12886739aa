#include "status_notifier_item.h"

#include <unistd.h>

#include <string_view>

#include "glib_error.h"

namespace platform::gtk {
namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr int watcher_timeout_ms = 5000;

constexpr const char* item_introspection = R"xml(
<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>
)xml";

// Parsed once for the process and never freed: GDBus keeps pointers into it for as long as
// any object is exported with it.
GDBusInterfaceInfo* item_interface_info() {
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(item_introspection, nullptr);
  return g_dbus_node_info_lookup_interface(node, item_interface);
}

GVariant* no_pixmaps() {
  return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
}

}  // namespace

// The first item of a process: what hosts and tools expect.
std::string StatusNotifierItem::bus_name_of_this_process() {
  return "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
}

Result<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::create(
    GDBusConnection* bus, Properties properties,
    std::function<void(const TrayEvent&)> on_icon_event) {
  std::unique_ptr<StatusNotifierItem> item(
      new StatusNotifierItem(bus, std::move(properties), std::move(on_icon_event)));
  static constexpr GDBusInterfaceVTable vtable{.method_call = method_call,
                                               .get_property = get_property,
                                               .set_property = nullptr,
                                               .padding = {}};
  Result<ExportedObject> exported =
      ExportedObject::create(bus, item_path, item_interface_info(), &vtable, item.get());
  if (!exported) {
    return std::unexpected(std::move(exported.error()));
  }
  item->exported_.emplace(std::move(*exported));
  // The name comes after the object, so a watcher that hears of the name finds the object.
  Result<OwnedBusName> name = OwnedBusName::request(bus, bus_name_of_this_process());
  if (!name) {
    return std::unexpected(std::move(name.error()));
  }
  item->name_.emplace(std::move(*name));
  StatusNotifierItem* self = item.get();
  item->watcher_watch_ = std::make_unique<BusNameWatch>(
      bus, watcher_name, [self](const char* watcher) { self->register_with_watcher(watcher); });
  return item;
}

StatusNotifierItem::StatusNotifierItem(GDBusConnection* bus, Properties properties,
                                       std::function<void(const TrayEvent&)> on_icon_event)
    : bus_(GObjectPtr<GDBusConnection>::share(bus)),
      properties_(std::move(properties)),
      on_icon_event_(std::move(on_icon_event)) {}

void StatusNotifierItem::register_with_watcher(const char* watcher) const {
  // Nothing waits for the answer: a watcher that refuses leaves the icon unseen, which is
  // all that could happen anyway, and the next watcher that appears is asked again.
  g_dbus_connection_call(bus_.get(), watcher, "/StatusNotifierWatcher", watcher_name,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", bus_name().c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, watcher_timeout_ms, nullptr, nullptr,
                         nullptr);
}

void StatusNotifierItem::method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                     const gchar* method, GVariant*,
                                     GDBusMethodInvocation* invocation, gpointer self) {
  const std::string_view name(method);
  // Each click arrives as a button released, since hosts report no presses. A host sends
  // ContextMenu for a right click only where it does not open the exported menu itself, and
  // the tray icon then asks for the menu. Scroll has no tray event, and the pointer
  // position is of no use to us.
  std::optional<TrayEvent> event;
  if (name == "Activate") {
    event = TrayEvent{
        .kind = TrayEventKind::click, .button = MouseButton::left, .state = ButtonState::up};
  } else if (name == "SecondaryActivate") {
    event = TrayEvent{
        .kind = TrayEventKind::click, .button = MouseButton::middle, .state = ButtonState::up};
  } else if (name == "ContextMenu") {
    event = TrayEvent{
        .kind = TrayEventKind::click, .button = MouseButton::right, .state = ButtonState::up};
  }
  // Answered first: the handler may take its time, and the host should not wait for it.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  auto* item = static_cast<StatusNotifierItem*>(self);
  if (event && item->on_icon_event_) {
    item->on_icon_event_(*event);
  }
}

GVariant* StatusNotifierItem::get_property(GDBusConnection*, const gchar*, const gchar*,
                                           const gchar*, const gchar* property, GError** error,
                                           gpointer self) {
  GVariant* value = static_cast<StatusNotifierItem*>(self)->property_value(property);
  if (value == nullptr) {
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  }
  return value;
}

GVariant* StatusNotifierItem::property_value(std::string_view property) const {
  if (property == "Category")
    return g_variant_new_string("ApplicationStatus");
  if (property == "Id")
    return g_variant_new_string(properties_.id.c_str());
  if (property == "Title")
    return g_variant_new_string(properties_.title.c_str());
  if (property == "Status")
    return g_variant_new_string("Active");
  if (property == "WindowId")
    return g_variant_new_int32(0);
  if (property == "IconThemePath" || property == "IconName" || property == "OverlayIconName" ||
      property == "AttentionIconName" || property == "AttentionMovieName") {
    return g_variant_new_string("");
  }
  if (property == "IconPixmap")
    return g_variant_ref(properties_.icon_pixmaps.get());
  if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap")
    return no_pixmaps();
  if (property == "ToolTip") {
    return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), properties_.title.c_str(), "");
  }
  if (property == "ItemIsMenu")
    return g_variant_new_boolean(FALSE);
  if (property == "Menu")
    return g_variant_new_object_path(properties_.menu_path.c_str());
  return nullptr;
}

}  // namespace platform::gtk
