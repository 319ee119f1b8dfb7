// New documents and their full save as PDF 1.3.
#pragma once

#include <string>

#include "pdflib/document/doc_record.h"

// The empty document every fragment starts from: catalog 1, page tree root 2, outline root 3,
// information dictionary 4, an output stream without a file.
ErrorNumber DobDocNew(DobDoc* documentOut);

// Attaches the output file to the document's stream; the stream owns it from then on.
ErrorNumber DobDocSetOutputFile(PFFile file, DobDoc document);

// Writes the whole document through its stream at the stream's position, storing each object's
// offset in its cross-reference entry.
ErrorNumber DobDocSave(DobDoc document);

// Writes the whole document, loading every object first, to the file at path (UTF-16 when
// wide is 1). The file appears under that name only once it is complete; a failed save leaves
// an existing file there untouched.
ErrorNumber DobDocSaveAs(DobDoc document, const void* path, int wide);

// Marks a document opened from a file that DobDocSave or DobDocSaveAs wrote: DobDocSaveAs then
// copies each object never loaded as the file holds it, where parsing it and writing it again
// would give the same bytes at far more cost. An object whose bytes are not laid out as that
// save lays them out is loaded and written as usual.
void DobDocKeepUnloadedAsWritten(DobDoc document);

// For a program about to end at once: every save of the process stops for good where it is.
// The files that saves are still writing (the hidden temporary files beside their targets) are
// deleted, and a save that comes to publish or begin a file from now on waits for ever, so no
// partial file is left and no file appears after this. Never undone.
void DobDocEndSavesAtOnce();

// While it lives, the next save of its thread that publishes its file (DobDocSaveAs) deletes
// path in the same step, so that DobDocEndSavesAtOnce never finds both: a held fragment's
// temporary file and its final file.
class DobDocSaveAlsoRemoves {
 public:
  explicit DobDocSaveAlsoRemoves(std::string path);
  ~DobDocSaveAlsoRemoves();
  DobDocSaveAlsoRemoves(const DobDocSaveAlsoRemoves&) = delete;
  DobDocSaveAlsoRemoves& operator=(const DobDocSaveAlsoRemoves&) = delete;

 private:
  std::string path_;
  const std::string* before_;
};

// Puts an indirect dictionary into the trailer as "Info" (905 when direct, 10005 when not a
// dictionary).
ErrorNumber DobDocSetInfo(DobDoc document, const DobObject* info);
// The trailer's "Info" value, its dictionary loaded into the Info heap.
ErrorNumber DobDocGetInfo(DobDoc document, DobObject** infoOut);

// 1 when the entry holds a loaded object.
int DobDocIsEntryLoaded(const XREntry* entry);

// The number of bytes DobDocSave would write for the document now, counted without a file.
// The document's stream must have no file attached; it has none again afterwards, so the
// document can be measured again or saved for real.
ErrorNumber DobDocMeasureSave(DobDoc document, int64_t* bytesOut);
