/*
 * A reported mark is spent by the first navigation whose address equals it exactly.
 */
#include "window/navigation/download_link_mark.hpp"

namespace vantrel {

bool DownloadLinkMark::take_if_marked(std::string_view url) {
  if (address_.empty() || url != address_)
    return false;
  address_.clear();
  return true;
}

}  // namespace vantrel
