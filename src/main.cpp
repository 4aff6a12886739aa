/*
 * Hands control straight to lib::app_main and takes no command-line arguments.
 */
#include "lib/app_main.h"

int main() {
  return lib::app_main();
}
