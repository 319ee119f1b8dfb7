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

// Longest path text the relative-path maker reads whole.
constexpr size_t kDSNavRelativeNarrowLimit = 659;
constexpr size_t kDSNavRelativeWideLimit = kPFRelativePathUnits - 1;

// The target's path relative to the fragment's own final path (UTF-16 when wide is 1), as
// UTF-8 (no character is lost). Empty when a path is longer than the relative-path maker takes
// whole.
std::string DSNavRelativeFileName(const std::u16string& target, const void* ownPath,
                                  uint32_t wide);

// The source page the named destination name (its bytes) leads to, as the fragments recorded
// it in the map, or (a map that knows no names) as the fragment's own tree gives it; false
// when none, or when the map knows no fragment.
bool DSNavFindNamedPage(const DAPageLinkMap* map, DobDoc document, const std::string& name,
                        uint32_t* pageOut);

// Element 0 of the resolved destination array becomes the page's index in the fragment that
// received it, or 0; what the map said is returned. An empty array changes nothing.
ErrorNumber DSNavRetargetArray(DobObject* array, const DAPageLinkMap* map, DSNavTarget* out);
