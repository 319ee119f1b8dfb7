// Shared by the parts of the navigation update. Internal to the docstruct module.
#pragma once

#include <string>

#include "pdflib/actions/page_link_map.h"
#include "pdflib/file/pf.h"

// What the page link map says about one source page.
struct DSNavTarget {
  bool found = false;
  int32_t pageIndex = 0;
  std::u16string fileName;  // the fragment's final path
};

// The map's entry for the page that element (element 0 of a destination array) names. Only a
// reference names a page: any other element is a page no fragment received.
DSNavTarget DSNavFindPage(const DAPageLinkMap* map, const DobObject* element);
// The map's entry for a page given by its object number.
DSNavTarget DSNavFindPageNumber(const DAPageLinkMap* map, uint32_t pageNumber);

// Element 0 of the resolved destination array becomes the page's index in the fragment that
// received it, or 0; what the map said is returned. An empty array changes nothing.
ErrorNumber DSNavRetargetArray(DobObject* array, const DAPageLinkMap* map, DSNavTarget* out);
