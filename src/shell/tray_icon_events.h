#pragma once

#include "platform/app.h"
#include "platform/tray.h"

namespace shell {

// A left click, on release, hides a shown main window or shows and focuses a hidden one.
// Every other tray event is ignored (the menu opens by itself). Runs on the event-loop thread;
// reports nothing.
void handle_tray_icon_event(platform::App& app, const platform::TrayEvent& event);

}  // namespace shell
