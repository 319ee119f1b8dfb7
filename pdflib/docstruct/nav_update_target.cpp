// Looking up the page of a destination in the page link map and rewriting element 0.
#include "pdflib/docstruct/nav_update_internal.h"
#include "pdflib/object/dob.h"
#include "platform/text/utf8.h"

DSNavTarget DSNavFindPageNumber(const DAPageLinkMap* map, uint32_t pageNumber) {
  DSNavTarget target;
  if (map == nullptr) return target;
  // Room for the longest path the file layer takes, in either width.
  char16_t name[kPFPathBytes / 2 + 1];  // filled with its terminator when found
  uint32_t destinationPage = 0;
  int32_t pageIndex = 0;
  uint32_t wide = 0;
  if (DAPageLinkMapFind(map, pageNumber, &destinationPage, &pageIndex, name, sizeof name,
                        &wide) != 1) {
    return target;
  }
  target.found = true;
  target.pageIndex = pageIndex;
  target.fileName = wide ? std::u16string(name)
                         : PlatformUtf8ToUtf16(reinterpret_cast<const char*>(name));
  return target;
}

DSNavTarget DSNavFindPage(const DAPageLinkMap* map, const DobObject* element) {
  if (element == nullptr || DobGetRawType(element) != DobRef) return DSNavTarget{};
  return DSNavFindPageNumber(map, static_cast<uint32_t>(DobGetRawValue(element)));
}

ErrorNumber DSNavRetargetArray(DobObject* array, const DAPageLinkMap* map, DSNavTarget* out) {
  *out = DSNavTarget{};
  int32_t length = 0;
  ErrorNumber err = DobArrayGetLengthDirect(array, &length);
  if (err != 0 || length < 1) return err;
  DobObject* first = nullptr;
  err = DobArrayGetDirect(array, 0, &first);
  if (err != 0) return err;
  *out = DSNavFindPage(map, first);
  return DobInitInt(first, out->found ? out->pageIndex : 0);
}
