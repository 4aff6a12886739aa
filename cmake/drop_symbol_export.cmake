# gmodule's pkg-config file, which WebKitGTK's pulls in, makes every program that links it
# export all of its own symbols, so that GtkBuilder can look signal handlers up in the
# program. Nothing here does that. Exported copies of inline library code (libstdc++'s
# templates) would instead stand in for the system libraries' own copies: in a sanitizer
# build, JavaScriptCore then runs our instrumented copy on its objects, built without type
# information, and the sanitizer reports a fault that is none.
function(velmor_drop_symbol_export imported_target)
  get_target_property(options ${imported_target} INTERFACE_LINK_OPTIONS)
  if(options)
    list(REMOVE_ITEM options "-Wl,--export-dynamic")
    set_property(TARGET ${imported_target} PROPERTY INTERFACE_LINK_OPTIONS "${options}")
  endif()
endfunction()
