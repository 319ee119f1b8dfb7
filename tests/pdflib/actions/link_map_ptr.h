// A page link map owned by a test: freed, with everything it holds, at the end of its scope.
#pragma once

#include <memory>

#include "pdflib/actions/page_link_map.h"

namespace datest {

struct MapDeleter {
  void operator()(DAPageLinkMap* map) const {
    DAPageLinkMapFree(map);
    delete map;
  }
};
using MapPtr = std::unique_ptr<DAPageLinkMap, MapDeleter>;

}  // namespace datest
