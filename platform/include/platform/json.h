#pragma once

#include <nlohmann/json.hpp>

namespace platform {

// Objects keep their keys sorted (std::map), which is what every object the client builds
// itself needs. Integers stay integers (signed or unsigned 64-bit); numbers written with a
// fraction or an exponent are floating-point values.
using Json = nlohmann::json;

}  // namespace platform
