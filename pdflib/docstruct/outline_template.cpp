// The outline copy as bytes: made once from two copies into documents of their own, whose
// object numbers differ by one, so that every reference in the written bytes is told apart: one
// to an object of the copy differs between them, one to the source (a destination's page) does
// not.
#include "pdflib/docstruct/outline_template.h"

#include <charconv>
#include <new>
#include <unordered_set>

#include "pdflib/actions/action_copy.h"
#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/outline_copy.h"
#include "pdflib/docstruct/outline_plan.h"
#include "pdflib/document/doc.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"
#include "pdflib/stream/sb_fast.h"
#include "pdflib/writer/object_writer.h"

namespace {

ErrorNumber Put(SBStream output, const std::string& text, uint32_t from, uint32_t to) {
  if (to <= from) return 0;
  return SBWriteFast(output, text.data() + from, static_cast<int32_t>(to - from));
}

ErrorNumber PutNumber(SBStream output, int64_t value, const char* after) {
  char digits[32];
  char* end = std::to_chars(digits, digits + 24, value).ptr;
  while (*after != '\0') *end++ = *after++;
  return SBWriteFast(output, digits, static_cast<int32_t>(end - digits));
}

// A reference the writer met: where it stood in the object's text, and its number.
struct RefMet {
  uint32_t at;
  uint32_t number;
};

// Takes the text written so far at each reference, so that the reference is a hole.
class RefHoles : public DobRefWriter {
 public:
  RefHoles(std::string* text, std::vector<RefMet>* refs) : text_(text), refs_(refs) {}
  ErrorNumber WriteRef(SBStream output, uint32_t number) override {
    SBTakeCaptured(output, text_);
    refs_->push_back(RefMet{static_cast<uint32_t>(text_->size()), number});
    return 0;
  }

 private:
  std::string* text_;
  std::vector<RefMet>* refs_;
};

// One copy of the outline into a document of its own, every object written with its
// references left as holes.
struct Scratch {
  DobDoc document = nullptr;
  int32_t base = 0;   // the copy's first object (the root)
  int32_t count = 0;  // objects the copy made
  std::string text;
  std::vector<uint32_t> textStarts;  // of each object, and the end
  std::vector<RefMet> refs;
  std::vector<size_t> refStarts;  // of each object, and the end

  Scratch() = default;
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch() {
    if (document != nullptr) DobDocClose(document, 1);
  }
  bool Holds(uint32_t number) const {
    return number >= static_cast<uint32_t>(base) &&
           number - static_cast<uint32_t>(base) < static_cast<uint32_t>(count);
  }
};

// The copy into a new document whose numbering starts shift numbers later, written out.
ErrorNumber MakeScratch(DobDoc source, const DSOutlinePlan& plan, int32_t shift, Scratch* out) {
  ErrorNumber err = DobDocNew(&out->document);
  if (err != 0) return err;
  XRTable table = DobDocGetXRefTable(out->document);
  if (shift > 0) err = XRGrowTable(table, XRGetCount(table) + shift);
  if (err != 0) return err;
  out->base = XRGetCount(table);
  DobObject root = DobNullValue();
  err = DSCopyPlannedOutline(source, out->document, plan, &root);
  if (err != 0) return err;
  out->count = XRGetCount(table) - out->base;
  SBStream capture = nullptr;
  err = SBCreateCaptureStream(&capture);
  if (err != 0) return err;
  RefHoles holes(&out->text, &out->refs);
  for (int32_t i = 0; err == 0 && i < out->count; ++i) {
    out->textStarts.push_back(static_cast<uint32_t>(out->text.size()));
    out->refStarts.push_back(out->refs.size());
    const XREntry* entry = XRPeekEntryAddress(table, static_cast<uint32_t>(out->base + i));
    if (!DobDocIsEntryLoaded(entry)) {
      err = kErrXRefInternal;
      break;
    }
    err = DobWriteObjectRefs(capture, entry->loaded, out->document, &holes);
    SBTakeCaptured(capture, &out->text);
  }
  out->textStarts.push_back(static_cast<uint32_t>(out->text.size()));
  out->refStarts.push_back(out->refs.size());
  SBCloseStream(capture);
  return err;
}

// The jumps the navigation update points at the fragments, found as the update finds them:
// along each item's action chain, a GoToR whose file specification is a dictionary without /F.
class JumpFinder {
 public:
  JumpFinder(const Scratch& scratch, DSOutlineTemplate* out) : scratch_(scratch), out_(out) {}

  bool Run() {
    DobDoc document = scratch_.document;
    if (DobDocGetOutlinesHeap(document, &heap_) != 0) return false;
    const char* names[] = {"First", "Next", "A", "S", "GoToR", "F", "D"};
    SBAtom* atoms[] = {&first_, &next_, &a_, &s_, &goToR_, &f_, &d_};
    for (size_t i = 0; i < std::size(names); ++i) {
      if (DAMakeAtom(document, names[i], atoms[i]) != 0) return false;
    }
    DobObject root = DobNullValue();
    if (DobInitRef(&root, static_cast<uint32_t>(scratch_.base)) != 0) return false;
    return Level(&root, 0);
  }

 private:
  bool Level(const DobObject* node, int depth) {
    if (depth >= kDSMaxOutlineDepth) return false;
    DobObject* item = nullptr;
    if (DobDictGet(node, first_, &item, heap_, scratch_.document) != 0) return false;
    while (item != nullptr) {
      if (!visited_.Enter(item) || !Level(item, depth + 1) || !Chain(item)) return false;
      if (DobDictGet(item, next_, &item, heap_, scratch_.document) != 0) return false;
    }
    return true;
  }

  // The item's /A chain; false for anything the update would fail on, or the bytes cannot
  // stand for.
  bool Chain(const DobObject* item) {
    DobObject* action = nullptr;
    if (DobDictGet(item, a_, &action, heap_, scratch_.document) != 0) return false;
    DAVisitedRefs chain;
    for (int steps = 0; action != nullptr; ++steps) {
      if (steps >= kDAMaxActionChain || !chain.Enter(action)) return false;
      DobObject* kind = nullptr;
      if (DobDictGet(action, s_, &kind, heap_, scratch_.document) != 0 || kind == nullptr ||
          DobGetType(kind, heap_, scratch_.document) != DobName) {
        return false;
      }
      SBAtom kindName = 0;
      if (DobGetName(kind, &kindName, heap_, scratch_.document) != 0) return false;
      if (kindName == goToR_ && !GoToR(action)) return false;
      if (DobDictGet(action, next_, &action, heap_, scratch_.document) != 0) return false;
    }
    return true;
  }

  bool GoToR(const DobObject* action) {
    DobDoc document = scratch_.document;
    DobObject* filespec = nullptr;
    if (DobDictGet(action, f_, &filespec, heap_, document) != 0) return false;
    if (filespec == nullptr || DobGetType(filespec, heap_, document) != DobDict ||
        DobDictHasKey(filespec, f_, heap_, document) != 0) {
      return true;  // a jump of the source to another file: it stays
    }
    // The action and its file specification are objects of the copy of their own.
    if (action->type != DobRef || filespec->type != DobRef) return false;
    const auto actionNumber = static_cast<uint32_t>(action->value);
    const auto filespecNumber = static_cast<uint32_t>(filespec->value);
    if (!scratch_.Holds(actionNumber) || !scratch_.Holds(filespecNumber)) return false;
    const int32_t filespecIndex = static_cast<int32_t>(filespecNumber) - scratch_.base;
    DSOutlineTemplate::Object& filespecObject = out_->objects[static_cast<size_t>(filespecIndex)];
    if (filespecObject.filespecOf >= 0) return false;  // the second jump would find /F there
    const std::string& text = out_->text;
    if (filespecObject.textTo - filespecObject.textFrom < 3 ||
        text.compare(filespecObject.textTo - 3, 3, ">> ") != 0) {
      return false;
    }
    DSOutlineTemplate::Jump jump;
    DobObject* destination = nullptr;
    if (DobDictGet(action, d_, &destination, heap_, document) != 0) return false;
    if (destination != nullptr) {
      switch (DobGetType(destination, heap_, document)) {
        case DobArray:
          if (!PageOf(destination, &jump)) return false;
          break;
        case DobString: {
          const unsigned char* bytes = nullptr;
          int32_t length = 0;
          if (DobGetString(destination, &bytes, &length, heap_, document) != 0) return false;
          jump.target = DSOutlineTemplate::Jump::Target::kName;
          jump.name.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
          break;
        }
        case DobName: {
          SBAtom atom = 0;
          if (DobGetName(destination, &atom, heap_, document) != 0) return false;
          const char* text = SBAtomText(DobDocGetStream(document), atom);
          if (text == nullptr) return false;
          jump.target = DSOutlineTemplate::Jump::Target::kName;
          jump.name = text;
          break;
        }
        default:
          break;  // no target the update can tell
      }
    }
    const auto index = static_cast<uint32_t>(out_->jumps.size());
    if (jump.target == DSOutlineTemplate::Jump::Target::kPage) {
      pages_.push_back(PagePlace{static_cast<int32_t>(actionNumber) - scratch_.base, index});
    }
    filespecObject.filespecOf = static_cast<int32_t>(index);
    out_->jumps.push_back(std::move(jump));
    return true;
  }

  // A destination array given in the action itself, whose element 0 names the source page;
  // an empty one has no target.
  bool PageOf(const DobObject* destination, DSOutlineTemplate::Jump* jump) {
    if (destination->type != DobArray) return false;
    int32_t length = 0;
    if (DobArrayGetLengthDirect(destination, &length) != 0) return false;
    if (length == 0) return true;
    DobObject* first = nullptr;
    if (DobArrayGetDirect(destination, 0, &first) != 0 || first == nullptr ||
        first->type != DobRef) {
      return false;  // the update would make element 0 the integer 0
    }
    jump->target = DSOutlineTemplate::Jump::Target::kPage;
    jump->page = static_cast<uint32_t>(first->value);
    return true;
  }

 public:
  // The actions whose source page is a hole: the object, and the jump.
  struct PagePlace {
    int32_t object;
    uint32_t jump;
  };
  std::vector<PagePlace> pages_;

 private:
  const Scratch& scratch_;
  DSOutlineTemplate* out_;
  MMHeap heap_ = nullptr;
  SBAtom first_ = 0, next_ = 0, a_ = 0, s_ = 0, goToR_ = 0, f_ = 0, d_ = 0;
  DAVisitedRefs visited_;
};

// The template from the two copies; false when a reference cannot be told or the copies
// differ otherwise.
bool MakeTemplate(const Scratch& one, const Scratch& two, DSOutlineTemplate* out) {
  if (one.count <= 0 || one.count != two.count || one.text != two.text ||
      one.refs.size() != two.refs.size() || two.base != one.base + 1) {
    return false;
  }
  // First the objects with every reference to the source written out and every reference to
  // the copy a hole; the jumps' pages are made holes below.
  struct Pending {
    uint32_t at;
    bool own;
    uint32_t number;
  };
  std::vector<std::vector<Pending>> pending(static_cast<size_t>(one.count));
  for (int32_t i = 0; i < one.count; ++i) {
    for (size_t r = one.refStarts[static_cast<size_t>(i)];
         r < one.refStarts[static_cast<size_t>(i) + 1]; ++r) {
      const RefMet& a = one.refs[r];
      const RefMet& b = two.refs[r];
      if (a.at != b.at) return false;
      if (b.number == a.number + 1 && one.Holds(a.number)) {
        pending[static_cast<size_t>(i)].push_back(
            Pending{a.at, true, a.number - static_cast<uint32_t>(one.base)});
      } else if (b.number == a.number) {
        pending[static_cast<size_t>(i)].push_back(Pending{a.at, false, a.number});
      } else {
        return false;
      }
    }
  }
  // Object texts as written (file specifications are checked by the jump finder).
  out->objects.resize(static_cast<size_t>(one.count));
  out->text = one.text;
  for (int32_t i = 0; i < one.count; ++i) {
    out->objects[static_cast<size_t>(i)].textFrom = one.textStarts[static_cast<size_t>(i)];
    out->objects[static_cast<size_t>(i)].textTo = one.textStarts[static_cast<size_t>(i) + 1];
  }
  JumpFinder finder(one, out);
  if (!finder.Run()) return false;
  std::vector<int64_t> pageJumpOf(static_cast<size_t>(one.count), -1);
  for (const JumpFinder::PagePlace& place : finder.pages_) {
    if (pageJumpOf[static_cast<size_t>(place.object)] >= 0) return false;
    pageJumpOf[static_cast<size_t>(place.object)] = place.jump;
  }
  // The final text: references to the source written in, holes for the rest.
  std::string text;
  for (int32_t i = 0; i < one.count; ++i) {
    DSOutlineTemplate::Object& object = out->objects[static_cast<size_t>(i)];
    const uint32_t from = object.textFrom;
    const uint32_t to = object.textTo;
    object.textFrom = static_cast<uint32_t>(text.size());
    object.holeFrom = static_cast<uint32_t>(out->holes.size());
    uint32_t at = from;
    int sourceRefs = 0;
    for (const Pending& ref : pending[static_cast<size_t>(i)]) {
      text.append(one.text, at, ref.at - at);
      at = ref.at;
      const int64_t jump = pageJumpOf[static_cast<size_t>(i)];
      if (!ref.own) ++sourceRefs;
      if (ref.own) {
        out->holes.push_back(DSOutlineTemplate::Hole{static_cast<uint32_t>(text.size()),
                                                     DSOutlineTemplate::HoleKind::kObject,
                                                     ref.number});
      } else if (jump >= 0) {
        // The one reference to the source in a jump's action is its destination's page.
        if (ref.number != out->jumps[static_cast<size_t>(jump)].page) return false;
        out->holes.push_back(DSOutlineTemplate::Hole{static_cast<uint32_t>(text.size()),
                                                     DSOutlineTemplate::HoleKind::kPage,
                                                     static_cast<uint32_t>(jump)});
      } else {
        char digits[32];
        const char* end = std::to_chars(digits, digits + sizeof digits, ref.number).ptr;
        text.append(digits, static_cast<size_t>(end - digits));
        text.append(" 0 R");
      }
    }
    if (pageJumpOf[static_cast<size_t>(i)] >= 0 && sourceRefs != 1) return false;
    text.append(one.text, at, to - at);
    object.textTo = static_cast<uint32_t>(text.size());
    object.holeTo = static_cast<uint32_t>(out->holes.size());
  }
  out->text = std::move(text);
  return true;
}

std::shared_ptr<const DSOutlineTemplate> BuildTemplate(DobDoc source, const DSOutlinePlan& plan) {
  auto made = std::make_shared<DSOutlineTemplate>();
  // The copies say nothing; one that had anything to say is not used, and every fragment's
  // own copy says it.
  const ReportMuteScope silent;
  Scratch one;
  Scratch two;
  if (MakeScratch(source, plan, 0, &one) != 0 || MakeScratch(source, plan, 1, &two) != 0) {
    return nullptr;
  }
  if (silent.Dropped() || !MakeTemplate(one, two, made.get()) || silent.Dropped()) return nullptr;
  return made;
}

}  // namespace

namespace {

// Writes the object's bytes up to end with its holes filled: a reference to the copy's own
// object numbered from first, and a jump's page as page(jump) gives it.
template <typename PageHole>
ErrorNumber WriteWithHoles(const DSOutlineTemplate& outline, SBStream output, uint32_t first,
                           const DSOutlineTemplate::Object& object, uint32_t end,
                           PageHole page) {
  uint32_t at = object.textFrom;
  ErrorNumber err = 0;
  for (uint32_t h = object.holeFrom; err == 0 && h < object.holeTo; ++h) {
    const DSOutlineTemplate::Hole& hole = outline.holes[h];
    err = Put(output, outline.text, at, hole.at);
    at = hole.at;
    if (err != 0) break;
    err = hole.kind == DSOutlineTemplate::HoleKind::kObject
              ? PutNumber(output, static_cast<int64_t>(first) + hole.value, " 0 R")
              : page(hole.value);
  }
  return err != 0 ? err : Put(output, outline.text, at, end);
}

}  // namespace

ErrorNumber DSOutlineTemplate::WriteHeld(SBStream output, uint32_t first, int32_t index) const {
  const Object& object = objects[static_cast<size_t>(index)];
  return WriteWithHoles(*this, output, first, object, object.textTo, [&](uint32_t jump) {
    return PutNumber(output, static_cast<int64_t>(jumps[jump].page), " 0 R");
  });
}

ErrorNumber DSOutlineTemplate::WriteUpdated(SBStream output, uint32_t first, int32_t index,
                                            const std::vector<std::string>& fileTexts,
                                            const std::vector<int32_t>& pageIndexes) const {
  const Object& object = objects[static_cast<size_t>(index)];
  // A file specification gets /F last, before its closing ">> ".
  const uint32_t end = object.filespecOf >= 0 ? object.textTo - 3 : object.textTo;
  ErrorNumber err = WriteWithHoles(*this, output, first, object, end, [&](uint32_t jump) {
    return PutNumber(output, pageIndexes[jump], "");
  });
  if (err != 0 || object.filespecOf < 0) return err;
  const std::string& file = fileTexts[static_cast<size_t>(object.filespecOf)];
  err = SBWriteFast(output, "/F ", 3);
  if (err == 0) err = SBWriteFast(output, file.data(), static_cast<int32_t>(file.size()));
  if (err == 0) err = SBWriteFast(output, " \r>> ", 5);
  return err;
}

std::shared_ptr<const DobWrittenObjects> DSGetOutlineHeldObjects(DobDoc source,
                                                                 DSOutlinePlan* plan) {
  if (plan == nullptr || !plan->usable) return nullptr;
  if (!plan->heldTried) {
    plan->heldTried = true;
    try {
      std::shared_ptr<const DSOutlineTemplate> made = BuildTemplate(source, *plan);
      if (made != nullptr) plan->held = std::make_shared<DSOutlineHeldObjects>(std::move(made));
    } catch (const std::bad_alloc&) {
      plan->held = nullptr;  // every fragment makes its own copy
    }
  }
  return plan->held;
}
