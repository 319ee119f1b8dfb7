// Update mode's copy of the source's outline, made once per split as bytes and written into
// every fragment with the fragment's own object numbers: making the items, actions and file
// specifications anew for each fragment cost as much as the rest of the split. The navigation
// update writes the same bytes with each jump pointed at its fragment, without parsing them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/types.h"
#include "pdflib/document/written_objects.h"

struct DSOutlinePlan;

// The bytes of one outline copy: the root, then every object the copy makes, in the order it
// makes them (relative numbers 0, 1, ...). Where a reference to one of them stands, the bytes
// leave a hole; so they do where a jump names its source page.
struct DSOutlineTemplate {
  enum class HoleKind : uint8_t {
    kObject,  // a reference to the copy's own object `value` (relative)
    kPage,    // element 0 of jump `value`'s destination array: its source page
  };
  struct Hole {
    uint32_t at;  // offset in text
    HoleKind kind;
    uint32_t value;
  };
  struct Object {
    uint32_t textFrom, textTo;  // its bytes in text
    uint32_t holeFrom, holeTo;  // its holes in holes
    int32_t filespecOf = -1;    // the jump whose file specification it is, or -1
  };
  // A GoToR the copy made, which the navigation update points at the fragment holding its
  // target: its file specification gets /F, element 0 of its destination array the page index.
  struct Jump {
    enum class Target : uint8_t { kNone, kPage, kName } target = Target::kNone;
    uint32_t page = 0;  // the source page (kPage)
    std::string name;   // the named destination's bytes (kName)
  };
  std::string text;
  std::vector<Hole> holes;
  std::vector<Object> objects;
  std::vector<Jump> jumps;

  // Writes object index as the split holds it (the copy's objects numbered from first, each
  // jump naming its source page, file specifications without /F).
  ErrorNumber WriteHeld(SBStream output, uint32_t first, int32_t index) const;
  // Writes object index as the navigation update leaves it: fileTexts[j] is jump j's /F as
  // written (a literal string), pageIndexes[j] its page index (0 for a page no fragment got).
  ErrorNumber WriteUpdated(SBStream output, uint32_t first, int32_t index,
                           const std::vector<std::string>& fileTexts,
                           const std::vector<int32_t>& pageIndexes) const;
};

// The objects a fragment's save writes for its outline copy, as the split holds them.
class DSOutlineHeldObjects : public DobWrittenObjects {
 public:
  explicit DSOutlineHeldObjects(std::shared_ptr<const DSOutlineTemplate> outline)
      : outline_(std::move(outline)) {}
  int32_t Count() const override { return static_cast<int32_t>(outline_->objects.size()); }
  ErrorNumber Write(SBStream output, uint32_t first, int32_t index) const override {
    return outline_->WriteHeld(output, first, index);
  }
  const std::shared_ptr<const DSOutlineTemplate>& Outline() const { return outline_; }

 private:
  std::shared_ptr<const DSOutlineTemplate> outline_;
};

// The source's outline copy as bytes, made at the first call from the plan and kept with it;
// null when every fragment makes its own copy object by object: the copy reported anything,
// failed, or made what the bytes cannot stand for (a jump whose destination array does not
// begin with a reference, one file specification shared by two jumps, an object larger than
// the capture).
std::shared_ptr<const DobWrittenObjects> DSGetOutlineHeldObjects(DobDoc source,
                                                                 DSOutlinePlan* plan);

// How the outline copy is made from the plan, into destination under root (a new outline root
// holding /Type /Outlines): every item, link and action in the order the walk of the source
// makes them.
ErrorNumber DSCopyPlannedOutline(DobDoc source, DobDoc destination, const DSOutlinePlan& plan,
                                 DobObject* root);
