// A split run as the engine's fragment writer makes it, for the tests of held fragments and of
// the heap purge: each fragment is appended, given the source's navigation, saved and (in
// update mode) held in the job folder; after the last one the held fragments are processed.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "pdflib/docstruct/catalog_view.h"
#include "pdflib/docstruct/named_dest_copy.h"
#include "pdflib/docstruct/outline_copy.h"
#include "pdflib/docstruct/page_moving.h"
#include "pdflib/document/doc.h"
#include "pdflib/document/funnel.h"
#include "pdflib/document/held.h"
#include "pdflib/document/purge.h"
#include "core/error_numbers.h"
#include "pdflib/util/util.h"
#include "tests/pdflib/actions/link_map_ptr.h"

namespace heldtest {

// One fragment: source pages first .. first + count - 1, written to finalPath.
struct FragmentPlan {
  std::string finalPath;
  int32_t first;
  int32_t count;
};

struct RunOptions {
  bool updateMode = true;
  // The source is purged before a fragment when more than this many pages were copied since
  // the last purge (0: never).
  int32_t purgeAfterPages = 0;
};

struct RunResult {
  ErrorNumber error = 0;      // the first failure of the run, 0 when it went through
  ErrorNumber processed = 0;  // what the held-fragment processing gave
  int32_t purges = 0;
};

struct ListDeleter {
  void operator()(DDHeldFragmentList* list) const {
    DobDocHeldListFree(list);
    delete list;
  }
};

// Writes one fragment; in update mode it goes to a unique temporary name in jobFolder and is
// held.
inline ErrorNumber WriteFragment(DobDoc source, const FragmentPlan& plan, bool updateMode,
                                 const std::string& jobFolder, DAPageLinkMap* map,
                                 DDHeldFragmentList* list) {
  DobDoc fragment = nullptr;
  ErrorNumber err = DobDocNew(&fragment);
  if (err != 0) return err;
  err = DobDocConnectFunnel(source, fragment);
  if (err == 0) {
    err = DSAppendPages(fragment, kDSAppendAtEnd, source, plan.first, plan.count, nullptr, 0, 0,
                        0, updateMode ? kDSLinksAndMap : kDSLinksNone, map);
  }
  if (err == 0 && updateMode) err = DSCopyNamedDests(source, fragment);
  if (err == 0 && updateMode) err = DSCopyOutlines(source, fragment);
  if (err == 0) err = DSCopyCatalogView(source, fragment);
  if (err == 0 && updateMode) {
    DAPageLinkMapCloseFragment(map, plan.finalPath.c_str(), 0, fragment);
  }
  std::string target = plan.finalPath;
  if (err == 0 && updateMode) {
    PFPath temp = DobDocHeldListMakeTempPath(list, jobFolder.c_str(), plan.finalPath.c_str(), 0);
    if (temp == nullptr) err = kErrBadFilename;
    if (temp != nullptr) target = temp;
    PFDestroyPath(temp);
  }
  if (err == 0) {
    CreateFolderPath(target.c_str(), 0);
    err = PFCreateFileFromPath(target.c_str(), 1, 0);
  }
  PFFile file = nullptr;
  if (err == 0) err = PFOpenFile(target.c_str(), &file, kPFWrite, 0);
  if (err == 0) err = DobDocSetOutputFile(file, fragment);
  if (err == 0) err = DobDocSave(fragment);
  DobDocDisconnectFunnel(source, fragment);
  const ErrorNumber closed = DobDocClose(fragment, 1);
  if (err == 0) err = closed;
  if (err == 0 && updateMode) {
    err = DobDocHoldFragment(list, plan.finalPath.c_str(), target.c_str(), 0);
  }
  return err;
}

// The whole run over an opened source.
inline RunResult RunSplit(DobDoc source, const std::vector<FragmentPlan>& plans,
                          const std::string& jobFolder, const RunOptions& options = {}) {
  RunResult result;
  datest::MapPtr map(new DAPageLinkMap);
  std::unique_ptr<DDHeldFragmentList, ListDeleter> list(new DDHeldFragmentList);
  DAPageLinkMapInit(map.get());
  DobDocHeldListInit(list.get());
  ::mkdir(jobFolder.c_str(), 0700);
  int32_t sincePurge = 0;
  for (const FragmentPlan& plan : plans) {
    if (options.purgeAfterPages > 0 && sincePurge > options.purgeAfterPages) {
      result.error = DobDocPurgeHeaps(source, nullptr, 0, 0);
      if (result.error != 0) return result;
      ++result.purges;
      sincePurge = 0;
    }
    result.error = WriteFragment(source, plan, options.updateMode, jobFolder, map.get(),
                                 list.get());
    if (result.error != 0) return result;
    sincePurge += plan.count;
  }
  if (options.updateMode) {
    result.processed =
        DobDocProcessHeldFragments(list.get(), map.get(), nullptr, 0, 0, 0, nullptr, nullptr);
  }
  return result;
}

}  // namespace heldtest
