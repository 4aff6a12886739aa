#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <memory>

#include "event_loop.h"
#include "gl_driver.h"
#include "gtk_app.h"
#include "notifications.h"
#include "platform/process.h"
#include "platform/settings_store.h"
#include "platform/shell.h"
#include "session_bus.h"
#include "url_opener.h"

namespace platform {

Error shell_run(AppBuilder builder, ShellContext context) {
  // Window positions are an X11 facility; Wayland sessions run us through XWayland.
  gdk_set_allowed_backends("x11");
  // The web view composites in software, so the DMA-BUF renderer would only map the GPU
  // stack into the process; the shared-memory path draws the same. Set while this is still
  // the only thread, and never over a value the user chose.
  g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  // Without the DMA-BUF renderer only the web processes draw with GL.
  if (gtk::frames_arrive_in_shared_memory())
    gtk::keep_gl_driver_out_of_this_process();
  if (!gtk_init_check(nullptr, nullptr))
    return Error{"cannot open the X11 display"};
  g_set_application_name(context.product_name.c_str());

  auto loop = gtk::EventLoop::create_on_this_thread();
  auto runtime = Runtime::create();
  auto store = StoreService::create(
      runtime, [identifier = context.identifier] { return xdg_data_folder(identifier); },
      // Pages of this shell listen to no application events, so the "store://change"
      // announcement has no one to go to.
      [](const StoreChange&) {});
  // First of all that uses the bus: it keeps the connection from ending the process.
  auto session_bus = gtk::SessionBus::connect();
  auto notifications = gtk::LibnotifyNotifications::create(context.product_name, session_bus);
  if (!notifications)
    return notifications.error();

  auto app = gtk::GtkApp::create(builder, std::move(context),
                                 gtk::GtkApp::Parts{
                                     .loop = loop,
                                     .runtime = runtime,
                                     .store = store,
                                     .notifications = std::move(*notifications),
                                     .url_opener = std::make_unique<gtk::GioUrlOpener>(),
                                     .session_bus = session_bus,
                                 });
  if (!app)
    return app.error();

  // The setup step runs once, as soon as the loop has started.
  loop->post([app = *app, setup = builder.setup()] {
    if (!setup)
      return;
    auto done = setup(*app);
    if (!done) {
      write_error_output("Failed to setup app: " + done.error().message);
      process_exit(101);
    }
  });
  gtk_main();

  store->save_all();
  process_exit((*app)->exit_code());
}

}  // namespace platform
