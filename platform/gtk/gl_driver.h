#pragma once

namespace platform::gtk {

// True when the web view hands its frames to this process through shared memory (WebKit's
// DMA-BUF renderer is switched off), so that this process never draws with GL itself.
bool frames_arrive_in_shared_memory();

// Keeps the system's GL driver out of this process. WebKit opens an EGL display in the UI
// process even when frames arrive in shared memory, and that maps the GL driver, with Mesa
// its LLVM as well: about 20 MiB that nothing here uses. Child processes started later (the
// web processes, which do draw with GL) still find their driver. Call before any other thread
// exists and before anything else uses EGL; afterwards EGL in this process has no display.
void keep_gl_driver_out_of_this_process();

}  // namespace platform::gtk
