#include "window/navigation/response_policy.hpp"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

struct Case {
  const char* disposition;
  bool engine_can_show;
  ResponseDecision expected;
};

class ResponsePolicyTest : public ::testing::TestWithParam<Case> {};

TEST_P(ResponsePolicyTest, FilesNeverReplaceThePage) {
  const Case& c = GetParam();
  EXPECT_EQ(decide_response({c.disposition, c.engine_can_show}), c.expected)
      << "Content-Disposition \"" << c.disposition << "\", engine can show: " << c.engine_can_show;
}

constexpr auto Show = ResponseDecision::Show;
constexpr auto Cancel = ResponseDecision::Cancel;

INSTANTIATE_TEST_SUITE_P(Table, ResponsePolicyTest,
                         ::testing::Values(
                             // A page the engine can show, with no header or an inline one.
                             Case{"", true, Show}, Case{"inline", true, Show},
                             Case{"inline; filename=\"report.csv\"", true, Show},
                             // Attachments, whatever the type: a CSV export is text the engine could draw.
                             Case{"attachment", true, Cancel},
                             Case{"attachment; filename=\"export.csv\"", true, Cancel},
                             Case{"ATTACHMENT;filename=x.bin", true, Cancel},
                             Case{"  Attachment\t; filename*=UTF-8''r%C3%A9sum%C3%A9.pdf", true, Cancel},
                             Case{"attachment", false, Cancel},
                             // A type the engine cannot show, with or without the header.
                             Case{"", false, Cancel}, Case{"inline", false, Cancel},
                             // Only the disposition type counts, and only an exact "attachment".
                             Case{"inline; filename=attachment", true, Show}, Case{"attachments", true, Show},
                             Case{"attach ment", true, Show}, Case{"form-data; name=attachment", true, Show},
                             Case{";attachment", true, Show}));

}  // namespace
}  // namespace vantrel
