/*
 * Reads the "above" flag from a window's _NET_WM_STATE property and reports later changes to it
 * through a filter on the window's X events. The filter passes no state along, so a callback that
 * needs the flag has to read it again.
 */
#include "net_wm_state.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace platform::gtk {
namespace {

using Watch = std::function<void()>;

GdkFilterReturn on_x_event(GdkXEvent* native, GdkEvent*, gpointer data) {
  auto* event = static_cast<XEvent*>(native);
  // Deleting the property also raises PropertyNotify, but with another state, and does not reach
  // the callback.
  if (event->type == PropertyNotify && event->xproperty.state == PropertyNewValue) {
    GdkDisplay* display = gdk_display_get_default();
    if (event->xproperty.atom == gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE")) {
      (*static_cast<Watch*>(data))();
    }
  }
  // The event is only observed: GDK must still process it to keep its own window state current.
  return GDK_FILTER_CONTINUE;
}

}  // namespace

std::optional<bool> net_wm_state_above(GdkWindow* window) {
  GdkAtom type = GDK_NONE;
  gint format = 0;
  gint length = 0;
  guchar* data = nullptr;
  if (!gdk_property_get(window, gdk_atom_intern_static_string("_NET_WM_STATE"),
                        gdk_atom_intern_static_string("ATOM"), 0, 1024, FALSE, &type, &format,
                        &length, &data)) {
    return std::nullopt;
  }
  // GDK hands X atoms of type ATOM over as GdkAtoms.
  GdkAtom above = gdk_atom_intern_static_string("_NET_WM_STATE_ABOVE");
  auto* atoms = reinterpret_cast<GdkAtom*>(data);
  bool found = false;
  // The length is in bytes, not atoms: with 8-byte GdkAtoms, 24 bytes are three entries.
  for (std::size_t i = 0; i < length / sizeof(GdkAtom); ++i) {
    if (atoms[i] == above)
      found = true;
  }
  g_free(data);
  return found;
}

void watch_net_wm_state(GdkWindow* window, std::function<void()> changed) {
  auto* watch = new Watch(std::move(changed));
  gdk_window_add_filter(window, on_x_event, watch);
  // The filter goes with the GdkWindow; the callback with it.
  g_object_set_data_full(G_OBJECT(window), "velmor-net-wm-state-watch", watch,
                         [](gpointer watch) { delete static_cast<Watch*>(watch); });
}

}  // namespace platform::gtk
