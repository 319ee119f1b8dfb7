// Builds small PDF files with classic cross-reference sections at known offsets, for the
// cross-reference and trailer tests.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace xreftest {

class PdfBuilder {
 public:
  // A comment line pads every file beyond the 200 bytes the "startxref" search needs.
  PdfBuilder() : text_("%PDF-1.4\n%" + std::string(250, '-') + "\n") {}

  // "n 0 obj body endobj" at the end of the file, listed by the next section.
  int64_t Object(int number, const std::string& body) {
    const auto offset = static_cast<int64_t>(text_.size());
    text_ += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    pending_.push_back({number, offset, 'n'});
    offsets_[number] = offset;
    return offset;
  }
  // A free entry in the next section.
  void Free(int number) { pending_.push_back({number, 0, 'f'}); }

  // A section listing what was added since the previous one (a subsection per entry), then
  // "trailer" and the dictionary with the given entries. Returns the section's offset.
  int64_t Section(const std::string& trailerEntries) {
    const auto offset = static_cast<int64_t>(text_.size());
    text_ += "xref\n";
    for (const auto& entry : pending_) {
      char line[40];
      std::snprintf(line, sizeof line, "%d 1\n%010ld %05d %c\r\n", entry.number,
                    static_cast<long>(entry.offset), entry.kind == 'f' ? 65535 : 0, entry.kind);
      text_ += line;
    }
    pending_.clear();
    text_ += "trailer\n<< " + trailerEntries + " >>\n";
    return offset;
  }
  void StartXRef(int64_t offset) {
    text_ += "startxref\n" + std::to_string(offset) + "\n%%EOF\n";
  }
  void Append(const std::string& bytes) { text_ += bytes; }

  const std::string& Text() const { return text_; }
  int64_t OffsetOf(int number) const { return offsets_.at(number); }

 private:
  struct Pending {
    int number;
    int64_t offset;
    char kind;
  };
  std::string text_;
  std::vector<Pending> pending_;
  std::map<int, int64_t> offsets_;
};

}  // namespace xreftest
