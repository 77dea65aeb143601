// DownloadLinkMark: remembers the link marked for download that the user is following, so that its
// navigation is cancelled without asking the navigation policy. Needed where the engine's navigation
// action carries no download flag (WebKitGTK): a guard script in the page reports the link just before
// the engine asks about its navigation, and clears the mark once that click has been handled.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

class DownloadLinkMark {
 public:
  // The guard's report: the link's resolved address, or an empty text when the click is over.
  void report(std::string_view address) { address_ = address; }

  // True when `url` is the marked link's navigation; the mark is used up by it. Any other navigation
  // leaves the mark alone and goes to the policy as usual.
  bool take_if_marked(std::string_view url);

 private:
  std::string address_;
};

}  // namespace vantrel
