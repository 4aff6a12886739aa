/*
 * Runs the application with the real start-up steps; run_app never returns, so no exit code is
 * produced here.
 */
#include "lib/app_main.h"

#include "lib/run_app.h"

namespace lib {

int app_main() {
  run_app(real_startup_seams());
}

}  // namespace lib
