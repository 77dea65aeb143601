// The catalogue of built-in command permissions: for every command of every built-in module an
// "allow-" and a "deny-" permission. Nothing is granted from it; the page bridge refuses by the
// empty grant tables, so the day a grant is added it takes effect.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "app/descriptor.hpp"

namespace vantrel {

std::map<std::string, Manifest> build_permission_catalogue();

// "start_dragging" -> "start-dragging"
std::string command_to_permission_suffix(std::string_view command);

}  // namespace vantrel
