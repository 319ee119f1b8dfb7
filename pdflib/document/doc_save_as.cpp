// Saving a document whole to a path: every object its table lists as in use is loaded and
// written, then a trailer of Size, Info and Root alone.
#include <algorithm>
#include <vector>

#include "pdflib/document/doc_open.h"
#include "pdflib/document/doc_save.h"
#include "pdflib/document/doc_save_internal.h"
#include "pdflib/document/save_target.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/stream/sb.h"
#include "pdflib/util/util.h"

namespace {

// Entry n, loaded from the file when a section listed it in use; null when it is free or
// cannot be read (such an object is left out of the output).
XREntry* LoadEntry(DobDoc document, int32_t n) {
  XREntry* entry = XRPeekEntryAddress(document->xref, static_cast<uint32_t>(n));
  if (entry == nullptr) return nullptr;
  if (DobDocIsEntryLoaded(entry)) return entry;
  // Offsets 0 (free) and -1 (never listed) name nothing to read.
  if (entry->fileOffset <= 0) return nullptr;
  MMHeap pagesHeap = nullptr;
  if (DobDocGetPagesHeap(document, &pagesHeap) != 0) return nullptr;
  DobObject reference = DobNullValue();
  DobObject* resolved = nullptr;
  if (DobInitRef(&reference, static_cast<uint32_t>(n)) != 0 ||
      DobResolve(&reference, &resolved, pagesHeap, document) != 0) {
    return nullptr;
  }
  return DobDocIsEntryLoaded(entry) ? entry : nullptr;
}

// The object number a trailer entry refers to; only references can be written as "n 0 R".
ErrorNumber TrailerReferences(DobDoc document, uint32_t* infoOut, uint32_t* rootOut) {
  DobObject* info = nullptr;
  ErrorNumber err = DobDocGetInfo(document, &info);
  if (err != 0) return err;
  if (!DobIsRef(info)) return REPORT_ERROR(kErrInfoNotIndirect), kErrInfoNotIndirect;
  DobObject* catalog = nullptr;
  err = DobDocGetCatalog(document, &catalog);
  if (err != 0) return err;
  if (!DobIsRef(catalog)) return REPORT_ERROR(kErrBadRoot), kErrBadRoot;
  *infoOut = static_cast<uint32_t>(DobGetRawValue(info));
  *rootOut = static_cast<uint32_t>(DobGetRawValue(catalog));
  return 0;
}

ErrorNumber WriteTrailer(SBStream output, int32_t count, uint32_t info, uint32_t root) {
  ErrorNumber err = SBWriteString(output, "trailer\r<< \r/Size ");
  if (err == 0) err = docsave::WriteNumber(output, count);
  if (err == 0) err = SBWriteString(output, "\r/Info ");
  if (err == 0) err = docsave::WriteNumber(output, info);
  if (err == 0) err = SBWriteString(output, " 0 R\r/Root ");
  if (err == 0) err = docsave::WriteNumber(output, root);
  if (err == 0) err = SBWriteString(output, " 0 R\r>> ");
  return err;
}

// The objects of a file the full save wrote, copied as they stand when never loaded: each runs
// from its offset to the next object's. The last object's end is not known from the table; it
// is loaded and written as usual.
class AsWritten {
 public:
  AsWritten(DobDoc document, std::vector<int32_t>* placed) : document_(document), copied_(*placed) {
    if (!document->unloadedAsWritten) return;
    const int32_t count = XRGetCount(document->xref);
    for (int32_t n = XRNextStoredNumber(document->xref, 1); n < count;
         n = XRNextStoredNumber(document->xref, n + 1)) {
      const XREntry* entry = XRPeekEntryAddress(document->xref, static_cast<uint32_t>(n));
      if (entry != nullptr && entry->fileOffset > 0) starts_.push_back(entry->fileOffset);
    }
    std::sort(starts_.begin(), starts_.end());
    copied_.assign(static_cast<size_t>(count > 0 ? count : 0), -1);
    copying_ = true;
  }

  // Copies object n when it was never loaded and its bytes are laid out as the save lays
  // them out; *copiedOut tells whether it was.
  ErrorNumber Copy(SBStream output, int32_t n, bool* copiedOut) {
    *copiedOut = false;
    if (!copying_) return 0;
    const XREntry* entry = XRPeekEntryAddress(document_->xref, static_cast<uint32_t>(n));
    if (entry == nullptr || DobDocIsEntryLoaded(entry) || entry->fileOffset <= 0) return 0;
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), entry->fileOffset);
    if (next == starts_.end()) return 0;
    const unsigned char* bytes = nullptr;
    ErrorNumber err = Read(entry->fileOffset, *next, &bytes);
    if (err != 0 || bytes == nullptr) return err;
    int32_t offset = 0;
    err = docsave::CopyObjectAsWritten(bytes, *next - entry->fileOffset, output,
                                       static_cast<uint32_t>(n), &offset, copiedOut);
    if (*copiedOut) copied_[static_cast<size_t>(n)] = offset;
    return err;
  }

 private:
  // The input's bytes from from to to, read with those after them up to a window's size:
  // objects copied in a row are read in one piece. Null when the file ends before to.
  ErrorNumber Read(int64_t from, int64_t to, const unsigned char** bytesOut) {
    *bytesOut = nullptr;
    if (from < windowStart_ || to > windowStart_ + static_cast<int64_t>(window_.size())) {
      const int64_t wanted = std::max<int64_t>(to - from, kWindowBytes);
      if (wanted > INT32_MAX) return 0;
      window_.resize(static_cast<size_t>(wanted));
      ErrorNumber err = SBSeek(document_->stream, from, 1);
      auto got = static_cast<int32_t>(wanted);
      if (err == 0) err = SBRead(document_->stream, window_.data(), &got);
      if (err != 0) {
        window_.clear();
        return err;
      }
      window_.resize(static_cast<size_t>(got));
      windowStart_ = from;
    }
    if (to > windowStart_ + static_cast<int64_t>(window_.size())) return 0;
    *bytesOut = window_.data() + (from - windowStart_);
    return 0;
  }

  static constexpr int64_t kWindowBytes = 256 * 1024;
  DobDoc document_;
  std::vector<int64_t> starts_;
  std::vector<int32_t>& copied_;  // by object number: where it was copied to, -1 when not
  bool copying_ = false;
  std::vector<unsigned char> window_;
  int64_t windowStart_ = 0;
};

ErrorNumber WriteWhole(DobDoc document, SBStream output) {
  ErrorNumber err = docsave::WriteHeader(output);
  // By object number: where an object copied as it stood, or written from bytes made
  // elsewhere, went; -1 for the others.
  std::vector<int32_t> placed;
  AsWritten asWritten(document, &placed);
  const int32_t count = XRGetCount(document->xref);
  for (int32_t n = docsave::NextNumberToWrite(document, 1); err == 0 && n < count;
       n = docsave::NextNumberToWrite(document, n + 1)) {
    bool copied = false;
    err = docsave::WriteWrittenObject(output, document, n, &placed, &copied);
    if (err == 0 && !copied) err = asWritten.Copy(output, n, &copied);
    if (err != 0 || copied) continue;
    XREntry* entry = LoadEntry(document, n);
    if (entry != nullptr) {
      err = docsave::WriteIndirectObject(output, document, static_cast<uint32_t>(n), entry);
    }
  }
  int32_t xrefOffset = 0;
  uint32_t info = 0;
  uint32_t root = 0;
  if (err == 0) {
    err = docsave::WriteXRefTable(output, document->xref, &xrefOffset, &placed);
  }
  if (err == 0) err = TrailerReferences(document, &info, &root);
  if (err == 0) err = WriteTrailer(output, count, info, root);
  if (err == 0) err = docsave::WriteStartXRef(output, xrefOffset);
  return err;
}

// Writes through a buffered stream on the already created temporary file.
ErrorNumber WriteToTemp(DobDoc document, const SaveTarget& target) {
  PFFile file = nullptr;
  // Its failures name the file being made, not the temporary one.
  ErrorNumber err = PFOpenFileNamed(target.tempPath, &file, kPFWrite, target.wide,
                                    kTextOutputLabel, PFPathText(target.path, target.wide).c_str());
  if (err != 0) return err;
  SBStream output = nullptr;
  err = SBCreateOutputStream(&output);
  if (err != 0) {
    PFCloseFile(file);
    return err;
  }
  SBAttachFile(file, output);
  err = WriteWhole(document, output);
  const ErrorNumber closeErr = SBCloseStream(output);
  return err != 0 ? err : closeErr;
}

}  // namespace

void DobDocKeepUnloadedAsWritten(DobDoc document) {
  if (!DobDocIsInvalid(document)) document->unloadedAsWritten = 1;
}

ErrorNumber DobDocSaveAs(DobDoc document, const void* path, int wide) {
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  if (path == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  // A missing folder is made; when that fails, creating the file reports why.
  CreateFolderPath(path, wide);
  SaveTarget target;
  ErrorNumber err = SaveTargetPrepare(&target, path, wide);
  if (err == 0) err = WriteToTemp(document, target);
  if (err == 0) err = SaveTargetCommit(&target);
  SaveTargetRelease(&target);
  return err;
}
