#include "config/identifier.h"

#include <vector>

namespace config {

namespace {

std::vector<std::string_view> split_labels(std::string_view name) {
  std::vector<std::string_view> labels;
  while (!name.empty()) {
    auto dot = name.find('.');
    labels.push_back(name.substr(0, dot));
    if (dot == std::string_view::npos)
      break;
    name.remove_prefix(dot + 1);
  }
  return labels;
}

}  // namespace

std::string identifier_for_host(std::string_view host) {
  // A fully qualified name may end in a dot; it names the same host.
  if (host.ends_with('.'))
    host.remove_suffix(1);
  auto labels = split_labels(host);
  // A host of a single label has no domain above it: it stands for itself.
  if (labels.size() > 1)
    labels.erase(labels.begin());

  std::string identifier;
  for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
    identifier.append(*label).append(".");
  }
  return identifier.append("desktop");
}

}  // namespace config
