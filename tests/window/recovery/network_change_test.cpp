/*
 * Checks the decision, made for one routing message at a time, whether the way to a server may
 * have changed. A table pairs messages with the expected answer, and each row stands alone because
 * the function receives nothing but the message. The answer depends on the message type, the
 * interface named and the flags of a route taken together, so no single field settles it.
 */
#include "window/recovery/network_change.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using Type = RoutingMessage::Type;

// Tunnels show why the fields must be read together: on a utun interface a link message is
// ignored, an address or unscoped route counts, and a scoped route does not. The awdl and llw rows
// are ignored whatever the type.
TEST(NetworkChange, OnlyChangesOfTheWayToAServerCount) {
  struct Case {
    const char* what;
    RoutingMessage message;
    bool counts;
  };
  // The flags after the interface name mean default route, route to one neighbour and scoped
  // route, in that order; trailing ones are left out where unset. An empty interface name counts,
  // even for a scoped route.
  const Case cases[] = {
      {"link of the Wi-Fi", {Type::InterfaceInfo, "en0"}, true},
      {"link of a wired adapter", {Type::InterfaceInfo, "en7"}, true},
      {"link of a peer-to-peer interface", {Type::InterfaceInfo, "awdl0"}, false},
      {"link of a low-latency interface", {Type::InterfaceInfo, "llw0"}, false},
      {"link of a tunnel", {Type::InterfaceInfo, "utun3"}, false},
      {"link of an interface whose name is unknown", {Type::InterfaceInfo, ""}, true},
      {"new DHCP address", {Type::AddressAdded, "en0"}, true},
      {"address gone", {Type::AddressRemoved, "en0"}, true},
      {"VPN address", {Type::AddressAdded, "utun4"}, true},
      {"peer-to-peer address", {Type::AddressAdded, "awdl0"}, false},
      {"peer-to-peer address gone", {Type::AddressRemoved, "llw0"}, false},
      {"default route added", {Type::RouteAdded, "en0", true}, true},
      {"default route removed", {Type::RouteRemoved, "en0", true}, true},
      {"default route through a VPN", {Type::RouteChanged, "utun2", true}, true},
      {"network route added", {Type::RouteAdded, "en0"}, true},
      {"route of one neighbour", {Type::RouteAdded, "en0", false, true}, false},
      {"neighbour route removed", {Type::RouteRemoved, "en0", false, true}, false},
      {"route on a peer-to-peer interface", {Type::RouteAdded, "awdl0"}, false},
      {"network route through a VPN", {Type::RouteAdded, "utun4"}, true},
      {"scoped default route of the Wi-Fi", {Type::RouteChanged, "en0", true, false, true}, true},
      {"scoped default route of a relay tunnel", {Type::RouteAdded, "utun3", true, false, true}, false},
      {"scoped default route of a relay tunnel gone",
       {Type::RouteRemoved, "utun3", true, false, true},
       false},
      {"scoped default route of a relay tunnel renewed",
       {Type::RouteChanged, "utun5", true, false, true},
       false},
      {"scoped default route on a peer-to-peer interface",
       {Type::RouteAdded, "awdl0", true, false, true},
       false},
      {"scoped default route on a low-latency interface",
       {Type::RouteAdded, "llw0", true, false, true},
       false},
      {"scoped network route of a tunnel", {Type::RouteAdded, "utun3", false, false, true}, false},
      {"scoped route of an interface whose name is unknown", {Type::RouteAdded, "", true, false, true}, true},
      {"lookup answer", {Type::Other, "en0", true}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_network_change(c.message), c.counts) << c.what;
}

}  // namespace
}  // namespace vantrel
