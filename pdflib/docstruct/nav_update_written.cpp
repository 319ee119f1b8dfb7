// The navigation update of an outline that the split wrote from its bytes made once: each jump
// is pointed at its fragment by writing the same bytes with the file name and page index in
// place, without parsing the outline.
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "pdflib/docstruct/nav_update.h"
#include "pdflib/docstruct/nav_update_internal.h"
#include "pdflib/docstruct/outline_template.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/writer/object_writer.h"

namespace {

// Where each jump of an outline leads: its /F as written and its page index.
struct Resolved {
  std::vector<std::string> files;
  std::vector<int32_t> pages;
};

// The outline as the update leaves it: every jump's file and page filled in.
class UpdatedOutline : public DobWrittenObjects {
 public:
  UpdatedOutline(std::shared_ptr<const DSOutlineTemplate> outline,
                 std::shared_ptr<const Resolved> resolved)
      : outline_(std::move(outline)), resolved_(std::move(resolved)) {}
  int32_t Count() const override { return static_cast<int32_t>(outline_->objects.size()); }
  ErrorNumber Write(SBStream output, uint32_t first, int32_t index) const override {
    return outline_->WriteUpdated(output, first, index, resolved_->files, resolved_->pages);
  }

 private:
  std::shared_ptr<const DSOutlineTemplate> outline_;
  std::shared_ptr<const Resolved> resolved_;
};

size_t TextLengthOf(const char16_t* text) {
  size_t n = 0;
  while (text[n] != u'\0') ++n;
  return n;
}

// The path's bytes up to and including its last separator.
std::string FolderBytes(const void* path, uint32_t wide, size_t length) {
  if (wide) {
    const auto* text = static_cast<const char16_t*>(path);
    size_t end = length;
    while (end > 0 && text[end - 1] != u'/' && text[end - 1] != u'\\') --end;
    return std::string(reinterpret_cast<const char*>(text), end * sizeof(char16_t));
  }
  const auto* text = static_cast<const char*>(path);
  size_t end = length;
  while (end > 0 && text[end - 1] != '/' && text[end - 1] != '\\') --end;
  return std::string(text, end);
}

// What jumps from one folder lead to, worked out from a run's map: a jump's file name relative
// to the fragment's own path depends only on that path's folder (and on whether the path fits
// the relative-path maker), and the fragments of a run mostly lie in one folder and jump to the
// same pages. Kept per thread while the map, the folder and the outline stay.
class JumpsFromFolder {
 public:
  // Forgets everything unless the map, the own path's folder and whether it fits are those of
  // the last call.
  void Use(const DAPageLinkMap* map, const void* ownPath, uint32_t wide) {
    const size_t length = wide ? TextLengthOf(static_cast<const char16_t*>(ownPath))
                               : std::strlen(static_cast<const char*>(ownPath));
    const bool fits = length <= (wide ? kDSNavRelativeWideLimit : kDSNavRelativeNarrowLimit);
    std::string folder = FolderBytes(ownPath, wide, length);
    const uint64_t serial = DAPageLinkMapSerial(map);
    if (serial != serial_ || wide != wide_ || fits != fits_ || folder != folder_ ||
        serial == 0) {
      serial_ = serial;
      wide_ = wide;
      fits_ = fits;
      folder_ = std::move(folder);
      entries_.clear();
      outline_ = nullptr;
      resolved_ = nullptr;
    }
    if (entries_.size() < static_cast<size_t>(map->count)) {
      entries_.resize(static_cast<size_t>(map->count));
    }
  }

  // The jumps of outline resolved for this folder, when every one of them leads where it does
  // from any fragment of the folder (no name looked up in the fragment's own tree).
  std::shared_ptr<const Resolved> Kept(const DSOutlineTemplate* outline) const {
    return outline == outline_ ? resolved_ : nullptr;
  }
  void Keep(const std::shared_ptr<const DSOutlineTemplate>& outline,
            std::shared_ptr<const Resolved> resolved) {
    outline_ = outline.get();
    keptOutline_ = outline;  // keeps the address from being another outline's
    resolved_ = std::move(resolved);
  }

  // The map entry's /F as written and page index, worked out as the update of one jump to the
  // source page works them out; false when the page leads to no fragment.
  bool For(const DAPageLinkMap* map, int32_t entry, uint32_t page, const void* ownPath,
           const std::string** fileOut, int32_t* indexOut) {
    Entry& known = entries_[static_cast<size_t>(entry)];
    if (!known.known) {
      const DSNavTarget target = DSNavFindPageNumber(map, page);
      known.found = target.found;
      known.pageIndex = target.pageIndex;
      if (target.found) {
        const std::string relative = DSNavRelativeFileName(target.fileName, ownPath, wide_);
        DobAppendLiteralString(&known.file, relative.data(), relative.size());
      }
      known.known = true;
    }
    *fileOut = &known.file;
    *indexOut = known.pageIndex;
    return known.found;
  }

 private:
  struct Entry {
    bool known = false;
    bool found = false;
    int32_t pageIndex = 0;
    std::string file;  // /F as written
  };
  uint64_t serial_ = 0;
  uint32_t wide_ = 0;
  bool fits_ = false;
  std::string folder_;
  std::vector<Entry> entries_;
  const DSOutlineTemplate* outline_ = nullptr;
  std::shared_ptr<const DSOutlineTemplate> keptOutline_;
  std::shared_ptr<const Resolved> resolved_;
};

thread_local JumpsFromFolder tJumps;

const std::string kNoFile = "()";

}  // namespace

ErrorNumber DSUpdateWrittenOutline(DobDoc document, uint32_t first,
                                   const std::shared_ptr<const DobWrittenObjects>& written,
                                   const void* ownPath, uint32_t wide, const DAPageLinkMap* map,
                                   bool* doneOut) {
  *doneOut = false;
  if (DobDocIsInvalid(document) || ownPath == nullptr || map == nullptr) return 0;
  const auto* held = dynamic_cast<const DSOutlineHeldObjects*>(written.get());
  if (held == nullptr) return 0;
  const std::shared_ptr<const DSOutlineTemplate>& outline = held->Outline();
  try {
    tJumps.Use(map, ownPath, wide);
    // A name the map does not know is looked up in the fragment's own tree: then the jumps are
    // this fragment's alone.
    const bool sameForTheFolder = DAPageLinkMapHasNames(map) == 1 || map->count <= 0;
    std::shared_ptr<const Resolved> resolved =
        sameForTheFolder ? tJumps.Kept(outline.get()) : nullptr;
    if (resolved == nullptr) {
      auto made = std::make_shared<Resolved>();
      made->files.assign(outline->jumps.size(), kNoFile);
      made->pages.assign(outline->jumps.size(), 0);
      for (size_t j = 0; j < outline->jumps.size(); ++j) {
        const DSOutlineTemplate::Jump& jump = outline->jumps[j];
        uint32_t page = jump.page;
        if (jump.target == DSOutlineTemplate::Jump::Target::kNone) continue;
        if (jump.target == DSOutlineTemplate::Jump::Target::kName &&
            !DSNavFindNamedPage(map, document, jump.name, &page)) {
          continue;
        }
        const int32_t entry = DAPageLinkMapFindEntry(map, page);
        if (entry < 0) continue;
        const std::string* file = nullptr;
        int32_t index = 0;
        if (!tJumps.For(map, entry, page, ownPath, &file, &index)) continue;
        made->files[j] = *file;
        made->pages[j] = index;
      }
      resolved = std::move(made);
      if (sameForTheFolder) tJumps.Keep(outline, resolved);
    }
    *doneOut = true;
    return DobDocSetWrittenObjects(document, first,
                                   std::make_shared<UpdatedOutline>(outline, std::move(resolved)));
  } catch (const std::bad_alloc&) {
    return REPORT_ERROR(kErrNoMem), kErrNoMem;
  }
}
