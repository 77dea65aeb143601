// Which reports of the system's routing tables count as a change of network: the moment when a page that
// could not be loaded is worth trying again at once. The backend reads the messages; the decision is here.
//
// Some interfaces change all the time without any change of the way to a server: the peer-to-peer
// wireless links (awdl*, llw*) come and go with nearby devices, and tunnel interfaces (utun*) flap as
// system services use them. Their link reports do not count. An address or a default route that changes
// does count, wherever it is: a new DHCP lease, or a VPN that comes up with its own address, may be what
// makes the dashboard reachable. Routes the kernel clones for each neighbour never count, and neither do
// routes scoped to a tunnel or peer-to-peer interface: a scoped route serves only the sockets bound to that
// interface (a relay or VPN service keeps its own default route there and renews it as it likes), never
// the window's connections.
#pragma once

#include <string_view>

namespace vantrel {

struct RoutingMessage {
  enum class Type {
    InterfaceInfo,   // an interface went up or down
    AddressAdded,    // an address was added to an interface
    AddressRemoved,  // an address was removed from an interface
    RouteAdded,
    RouteRemoved,
    RouteChanged,
    Other,  // a lookup answer, a miss, a lock: no change of the tables
  };
  Type type = Type::Other;
  // The interface it concerns, as the system names it; empty when unknown.
  std::string_view interface_name;
  // A route message whose destination is the default route.
  bool default_route = false;
  // A route the kernel made for one neighbour (link-layer or cloned).
  bool per_neighbour = false;
  // A route scoped to its interface: used only by sockets bound to that interface.
  bool interface_scoped = false;
};

bool is_network_change(const RoutingMessage& message);

}  // namespace vantrel
