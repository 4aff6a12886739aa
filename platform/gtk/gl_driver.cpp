#include "gl_driver.h"

#include <EGL/egl.h>
#include <glib.h>

#include <cstring>
#include <optional>
#include <string>

namespace platform::gtk {
namespace {

// The GL vendor-neutral dispatch library (libglvnd) reads its list of EGL vendors from this
// variable, once per process, at the first EGL call.
constexpr const char* egl_vendor_files = "__EGL_VENDOR_LIBRARY_FILENAMES";

}  // namespace

bool frames_arrive_in_shared_memory() {
  // WebKit's own reading of the variable: set and anything but "0".
  const char* disabled = g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
  return disabled && std::strcmp(disabled, "0") != 0;
}

void keep_gl_driver_out_of_this_process() {
  std::optional<std::string> chosen;
  if (const char* value = g_getenv(egl_vendor_files))
    chosen = value;
  // A list naming a file that describes no vendor: the dispatch library settles on no
  // vendor for the rest of this process's life.
  g_setenv(egl_vendor_files, "/dev/null", TRUE);
  (void)eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  // Child processes inherit the environment as the user left it. An EGL without the
  // dispatch library ignores the variable, and this process simply keeps its driver.
  if (chosen)
    g_setenv(egl_vendor_files, chosen->c_str(), TRUE);
  else
    g_unsetenv(egl_vendor_files);
}

}  // namespace platform::gtk
