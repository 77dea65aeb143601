#include <gtest/gtest.h>

#include "window/navigation/download_link_mark.hpp"

namespace vantrel {
namespace {

TEST(DownloadLinkMark, CancelsOnlyTheMarkedLinksNavigationOnce) {
  DownloadLinkMark mark;
  // Nothing marked: every navigation goes to the policy, the empty address included.
  EXPECT_FALSE(mark.take_if_marked("https://corp.example/report.pdf"));
  EXPECT_FALSE(mark.take_if_marked(""));

  mark.report("https://corp.example/report.pdf");
  // Another navigation (a frame loading meanwhile) is not the link's and keeps the mark.
  EXPECT_FALSE(mark.take_if_marked("https://corp.example/frame.html"));
  EXPECT_FALSE(mark.take_if_marked("https://corp.example/report.pdf#x"));
  EXPECT_TRUE(mark.take_if_marked("https://corp.example/report.pdf"));
  // Used up: following the same address again as an ordinary link is decided by the policy.
  EXPECT_FALSE(mark.take_if_marked("https://corp.example/report.pdf"));

  // The click ends without a navigation (the page prevented it): the mark is cleared with it.
  mark.report("https://corp.example/other.csv");
  mark.report("");
  EXPECT_FALSE(mark.take_if_marked("https://corp.example/other.csv"));
}

}  // namespace
}  // namespace vantrel
