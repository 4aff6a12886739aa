#pragma once

#include <gio/gio.h>

#include "gobject_ptr.h"
#include "platform/error.h"

namespace platform::gtk {

// One interface of one object exported on a D-Bus connection, unexported when this goes.
// GDBus delivers no call to the vtable after that, so `user_data` need only outlive this.
class ExportedObject {
 public:
  [[nodiscard]] static Result<ExportedObject> create(GDBusConnection* bus, const char* path,
                                                     GDBusInterfaceInfo* interface,
                                                     const GDBusInterfaceVTable* vtable,
                                                     gpointer user_data);
  ExportedObject(ExportedObject&& other) noexcept;
  ExportedObject& operator=(ExportedObject&& other) noexcept;
  ExportedObject(const ExportedObject&) = delete;
  ExportedObject& operator=(const ExportedObject&) = delete;
  ~ExportedObject();

 private:
  ExportedObject(GObjectPtr<GDBusConnection> bus, guint registration_id);
  void unexport();

  GObjectPtr<GDBusConnection> bus_;
  guint registration_id_ = 0;
};

}  // namespace platform::gtk
