// ResponsePolicy: whether the answer to a navigation may replace what a frame shows. The window has no
// address bar, no reload and no back button, so a file (an export, a report) that took the place of the
// dashboard would leave the user stranded; such answers are cancelled instead, the frame keeps its page
// and its script state, and nothing is saved or handed on.
#pragma once

#include <string_view>

namespace vantrel {

struct ResponseFacts {
  // The response's Content-Disposition header as received; empty when there is none.
  std::string_view content_disposition;
  // The engine's own answer for the response's content type: whether it can show that type in a frame.
  bool engine_can_show = false;
};

enum class ResponseDecision { Show, Cancel };

// Cancel for an attachment (a disposition type of "attachment", in any letter case) and for a type the
// engine cannot show; Show for everything else. Applies to every frame alike.
ResponseDecision decide_response(const ResponseFacts& facts);

// True when the header's disposition type (the token before any ";", blanks trimmed) is "attachment".
// The engine uses the same reading of the header when it decides that a response is a download.
bool is_attachment(std::string_view content_disposition);

}  // namespace vantrel
