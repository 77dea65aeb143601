// The kernel's routing socket, read for the moments when a server that could not be reached may have
// become reachable: interfaces coming up or going down, addresses and routes changing. Which messages
// count is the core's rule (is_network_change); this file only reads the messages' own headers.
#if !__has_feature(objc_arc)
#error "Build this file with -fobjc-arc."
#endif

#import "platform/cocoa/cocoa_backend.hpp"

#include <fcntl.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>

#include "window/recovery/network_change.hpp"

namespace vantrel::platform::cocoa {
namespace {

template <typename Header>
Header read_header(const char* message, size_t length) {
  // A message may end before the tail of its header (the interface statistics, say): what is missing
  // stays zero, and only what was read is used.
  Header header{};
  std::memcpy(&header, message, std::min(length, sizeof header));
  return header;
}

std::string interface_name(unsigned index) {
  char name[IF_NAMESIZE] = {};
  if (index == 0 || !if_indextoname(index, name))
    return {};
  return name;
}

// The destination of a route message is its first address when there is one: the default route has the
// unspecified address there.
bool has_default_destination(const rt_msghdr& header, const char* message, size_t length) {
  if ((header.rtm_addrs & RTA_DST) == 0 || length < sizeof header + sizeof(sockaddr))
    return false;
  sockaddr address;
  std::memcpy(&address, message + sizeof header, sizeof address);
  if (address.sa_family == AF_INET && length >= sizeof header + sizeof(sockaddr_in)) {
    sockaddr_in v4;
    std::memcpy(&v4, message + sizeof header, sizeof v4);
    return v4.sin_addr.s_addr == INADDR_ANY;
  }
  if (address.sa_family == AF_INET6 && length >= sizeof header + sizeof(sockaddr_in6)) {
    sockaddr_in6 v6;
    std::memcpy(&v6, message + sizeof header, sizeof v6);
    return IN6_IS_ADDR_UNSPECIFIED(&v6.sin6_addr);
  }
  return false;
}

// Whether one routing-socket message says that the way to a server may have changed. The message types
// have headers of their own sizes (an address message is much shorter than a route message); all of
// them start with the length, the version and the type.
bool is_network_change_message(const char* message, size_t length) {
  constexpr size_t kCommon = offsetof(rt_msghdr, rtm_type) + sizeof(rt_msghdr::rtm_type);
  if (length < kCommon)
    return false;
  auto common = read_header<rt_msghdr>(message, kCommon);
  if (common.rtm_version != RTM_VERSION)
    return false;
  vantrel::RoutingMessage facts;
  std::string name;
  switch (common.rtm_type) {
    case RTM_IFINFO: {
      if (length < offsetof(if_msghdr, ifm_index) + sizeof(if_msghdr::ifm_index))
        return false;
      name = interface_name(read_header<if_msghdr>(message, length).ifm_index);
      facts.type = vantrel::RoutingMessage::Type::InterfaceInfo;
      break;
    }
    case RTM_NEWADDR:
    case RTM_DELADDR: {
      if (length < sizeof(ifa_msghdr))
        return false;
      name = interface_name(read_header<ifa_msghdr>(message, length).ifam_index);
      facts.type = common.rtm_type == RTM_NEWADDR ? vantrel::RoutingMessage::Type::AddressAdded
                                                  : vantrel::RoutingMessage::Type::AddressRemoved;
      break;
    }
    case RTM_ADD:
    case RTM_DELETE:
    case RTM_CHANGE: {
      if (length < sizeof(rt_msghdr))
        return false;
      rt_msghdr header = read_header<rt_msghdr>(message, length);
      name = interface_name(header.rtm_index);
      facts.type = common.rtm_type == RTM_ADD      ? vantrel::RoutingMessage::Type::RouteAdded
                   : common.rtm_type == RTM_DELETE ? vantrel::RoutingMessage::Type::RouteRemoved
                                                   : vantrel::RoutingMessage::Type::RouteChanged;
      facts.default_route = has_default_destination(header, message, length);
      facts.per_neighbour = (header.rtm_flags & (RTF_LLINFO | RTF_WASCLONED)) != 0;
      facts.interface_scoped = (header.rtm_flags & RTF_IFSCOPE) != 0;
      break;
    }
    default:
      return false;
  }
  facts.interface_name = name;
  return vantrel::is_network_change(facts);
}

}  // namespace

bool drain_routing_socket(int fd) {
  bool changed = false;
  alignas(rt_msghdr) char buffer[2048];
  while (true) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0)
      return changed;
    // One read gives one message; walked by its length all the same.
    size_t offset = 0;
    while (static_cast<size_t>(n) - offset >= sizeof(u_short)) {
      u_short length = 0;
      std::memcpy(&length, buffer + offset, sizeof length);
      size_t available = static_cast<size_t>(n) - offset;
      size_t used = length == 0 ? available : std::min<size_t>(length, available);
      try {
        changed = is_network_change_message(buffer + offset, used) || changed;
      } catch (...) {
      }
      offset += used;
    }
  }
}

int open_routing_socket() {
  int fd = socket(PF_ROUTE, SOCK_RAW, AF_UNSPEC);
  if (fd < 0)
    return -1;
  if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace vantrel::platform::cocoa
