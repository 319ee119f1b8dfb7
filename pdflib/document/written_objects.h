// Objects of a document written from bytes made elsewhere, not from loaded values: update mode
// copies the source's whole outline into every fragment, and making those objects anew for each
// fragment, and parsing them again to point their jumps at the fragments, cost far more than
// writing the bytes of one copy made once with each fragment's object numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/types.h"
#include "pdflib/file/pf.h"
#include "pdflib/object/dob_object.h"

class DobWrittenObjects {
 public:
  virtual ~DobWrittenObjects() = default;
  // How many objects: numbers first .. first + Count() - 1 of the document that holds them.
  virtual int32_t Count() const = 0;
  // Writes the value of object first + index: what stands between "n 0 obj" and "endobj".
  virtual ErrorNumber Write(SBStream output, uint32_t first, int32_t index) const = 0;
};

// Both saves write objects first .. first + objects->Count() - 1 of document through objects
// (replacing what any earlier call attached), whatever the document holds under those numbers;
// nothing else reads them. The numbers must be the document's own: a new document makes room
// for them first (DobDocMakeRoomForWritten). Null detaches.
ErrorNumber DobDocSetWrittenObjects(DobDoc document, uint32_t first,
                                    std::shared_ptr<const DobWrittenObjects> objects);
// What DobDocSetWrittenObjects attached (null: nothing), and its first number in *firstOut.
std::shared_ptr<const DobWrittenObjects> DobDocGetWrittenObjects(DobDoc document,
                                                                 uint32_t* firstOut);
// The next count object numbers of a new document, taken for objects written through
// DobDocSetWrittenObjects: the first of them in *firstOut; objects made afterwards get the
// numbers after them.
ErrorNumber DobDocMakeRoomForWritten(DobDoc document, int32_t count, uint32_t* firstOut);

// The link annotations a new document's pages received with an action, by object number in the
// order they were made: the navigation update of a held fragment retargets these instead of
// walking its pages. A new document notes them from the start (the page append is the only way
// annotations reach it); one opened from a file does not.
void DobDocNoteLinkAnnot(DobDoc document, uint32_t number);
// true, with the list in *out, for a document that noted its links.
bool DobDocNotedLinkAnnots(DobDoc document, std::vector<uint32_t>* out);
