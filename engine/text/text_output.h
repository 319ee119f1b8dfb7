// The text file that extraction and the diagnostics write: created anew (an existing file is
// deleted first, unless it is the source PDF itself), written through a buffered stream.
#pragma once

#include <atomic>

#include "core/types.h"
#include "pdflib/object/dob_object.h"
#include "pdflib/errors/report.h"
#include "pdflib/file/pf.h"
#include "pdflib/file/pf_output.h"

inline constexpr const char* kTextOutputIsSource =
    "The text file may not replace the PDF file it is taken from";

// Makes the folders that lead to outputPath when missing, as a split makes its output folder.
// An output that names a folder is refused first, so that nothing is made: one that ends in a
// separator (or in "." or "..") with 403, an existing folder with 419, each reported with the
// path as the output and the system's reason.
ErrorNumber TextOutputMakeFolder(const char* outputPath);

// A text file being written: where it goes (the rule for each kind of node: a file or a link's
// target is replaced once written, a pipe or device written in place) and the stream on it.
struct TextOutput {
  PFTextOutput place;
  SBStream stream = nullptr;
};

// Opens outputPath for writing a text anew, with a buffered output stream. An output that is
// the source PDF (same file, by any path) is refused with 411 and left whole. Every failure is
// reported (once, naming the output) and returned; the stream is then null.
ErrorNumber TextOutputOpen(TextOutput* output, const char* outputPath, const char* sourcePath);

// Closes the stream (its last write or close failing is reported) and publishes the text. When
// failed is set, or a write failed, the text keeps only its whole records (SBEndRecord), and a
// text with none is not published (a file there before stays as it was). Returns the close's
// result. Safe on an output that never opened.
ErrorNumber TextOutputFinish(TextOutput* output, bool failed);

// Writes narrow ASCII text as UTF-16LE units.
ErrorNumber TextOutputWriteWide(SBStream stream, const char* text);

// The open source document of a worker, closed again by TextSourceClose.
struct TextSource {
  PFPath path = nullptr;
  PFFile file = nullptr;
  SBStream stream = nullptr;
  DobDoc document = nullptr;
};

// Opens inputPath for shared reading and the document on it (progress in the dialog's item
// pageItem, stopped by *cancel). The first failure is returned, not reported here.
ErrorNumber TextSourceOpen(TextSource* source, const char* inputPath, UIWindow dialog,
                           int32_t pageItem, const std::atomic<int32_t>* cancel);
// Closes the document (with or without its stream), the stream and the path. A failure to
// close the document is returned (the caller warns).
ErrorNumber TextSourceClose(TextSource* source, int closeStreamWithDocument);

// A text tool's pages must begin inside the document: a first page (0-based) past the last
// one the tree holds, or a last page before the first, is refused, as a page range outside the
// document is, with 11006 naming the pages asked for (firstPage + 1 to lastPage, 1-based; one
// number when they are one) and the page count, reported; nothing need be written then.
// pageCount is DSGetPageCount's. A first page the tree does not hold after all (its /Count
// claims more) fails as its lookup does.
ErrorNumber TextCheckFirstPage(DobDoc document, int32_t firstPage, int64_t lastPage,
                               int32_t pageCount);
