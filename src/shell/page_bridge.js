// The page bridge: runs in the main window's top frame before any script of the page, on
// every page load. Its body comes with the page bridge itself.
