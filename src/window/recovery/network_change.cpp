/*
 * Judges one routing message at a time from its type, flags and interface-name prefix, keeping no
 * state; an empty name matches no prefix and so counts like an ordinary interface.
 */
#include "window/recovery/network_change.hpp"

namespace vantrel {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  // A name shorter than the prefix is cut at its own end and compares unequal.
  return text.substr(0, prefix.size()) == prefix;
}

// Links to nearby devices only: never the way to a server.
bool peer_to_peer(std::string_view name) {
  return starts_with(name, "awdl") || starts_with(name, "llw");
}

bool tunnel(std::string_view name) {
  return starts_with(name, "utun");
}

}  // namespace

bool is_network_change(const RoutingMessage& message) {
  const std::string_view name = message.interface_name;
  switch (message.type) {
    case RoutingMessage::Type::InterfaceInfo:
      return !peer_to_peer(name) && !tunnel(name);
    case RoutingMessage::Type::AddressAdded:
    case RoutingMessage::Type::AddressRemoved:
      return !peer_to_peer(name);
    case RoutingMessage::Type::RouteAdded:
    case RoutingMessage::Type::RouteRemoved:
    case RoutingMessage::Type::RouteChanged:
      // Must precede the default-route test, which would otherwise accept a scoped default route
      // on utun3.
      if (message.interface_scoped && (tunnel(name) || peer_to_peer(name)))
        return false;
      if (message.default_route)
        return true;
      // Unscoped tunnel routes still count here unless made for one neighbour.
      return !message.per_neighbour && !peer_to_peer(name);
    case RoutingMessage::Type::Other:
      break;
  }
  return false;
}

}  // namespace vantrel
