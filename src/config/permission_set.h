#pragma once

#include <string>
#include <vector>

namespace config {

// A named group of permissions. A member is an entry of the same manifest ("allow-new") or
// another manifest's name, a colon and an identifier there ("core:app:default").
struct PermissionSet {
  std::string id;
  std::string description;
  std::vector<std::string> members;  // in their stored order, not sorted
};

}  // namespace config
