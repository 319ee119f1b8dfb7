// The chain of cross-reference sections and trailers that a document open reads.
#pragma once

#include <atomic>
#include <string>

#include "pdflib/xref/xref.h"

// What the 103 of a file the library does not read says: what it found, and how to get a copy
// that it reads (a cross-reference stream that names /Encrypt needs the decrypting copy). The
// qpdf command names the file being opened in place of "in.pdf" when the opener named it
// (OPSourceNameScope).
inline constexpr const char* kTextXRefStreamRefused = "Cross-reference streams are not supported.";
inline constexpr const char* kTextXRefStream =
    "Cross-reference streams are not supported. qpdf writes a copy this program reads: "
    "qpdf --object-streams=disable in.pdf out.pdf";
inline constexpr const char* kTextEncrypted = "Encrypted PDF files are not supported.";
inline constexpr const char* kTextDecryptAdvice =
    "qpdf writes a copy this program reads: qpdf --decrypt --object-streams=disable in.pdf "
    "out.pdf (add --password=SECRET when the file has a password)";
inline constexpr const char* kTextEncryptedXRefStream =
    "Cross-reference streams are not supported. The file is also encrypted; qpdf writes a copy "
    "this program reads: qpdf --decrypt --object-streams=disable in.pdf out.pdf (add "
    "--password=SECRET when the file has a password)";

// While one lives on a thread, the advice of a refused file names path (the file the caller is
// opening) in its qpdf command, quoted for a shell when it needs it.
class OPSourceNameScope {
 public:
  explicit OPSourceNameScope(const char* path);
  ~OPSourceNameScope();
  OPSourceNameScope(const OPSourceNameScope&) = delete;
  OPSourceNameScope& operator=(const OPSourceNameScope&) = delete;

 private:
  std::string saved_;
};

// The name OPSourceNameScope gives this thread ("" when none), for a helper thread to take.
std::string OPSourceName();

// text with "in.pdf" replaced by the name of the file being opened (as above), if any.
std::string OPAdviceForSource(const char* text);

// The one warning of a hybrid file.
inline constexpr const char* kTextHybridNotRead =
    "The file's objects stored only in its cross-reference stream (/XRefStm) are not read: "
    "bookmarks, links or pages among them may be missing.";

// Longest chain of sections followed through /Prev; a longer chain ends there.
constexpr int32_t kXRMaxSections = 1000;

// Finds the newest section, parses its trailer into trailerHeap, creates the table from /Size
// and reads that section and every older one along /Prev (newest entries win). A /Prev that
// leads back to a section already read ends the chain. Objects the trailers hold are looked up
// with objectHeap. On success tableOut owns the table and trailerOut holds the newest trailer;
// on failure tableOut is null. A trailer with /Encrypt is refused with 103; a set cancel flag
// gives 104. A trailer with /XRefStm (a hybrid file) is read like any other, and one text
// warning says that the objects only its cross-reference stream lists are not read.
ErrorNumber OPReadTrailerChain(SBStream stream, MMHeap trailerHeap, MMHeap objectHeap,
                               XRTable* tableOut, DobObject* trailerOut, UIWindow progressWindow,
                               int32_t progressItem, const std::atomic<int32_t>* cancelFlag);
