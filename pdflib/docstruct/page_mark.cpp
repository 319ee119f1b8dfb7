// The page text mark: one line of text drawn on every page through an extra content stream and
// a Type1 font entered in the page's resources.
#include "pdflib/docstruct/page_mark.h"

#include <cstring>

#include "pdflib/actions/da_support.h"
#include "pdflib/docstruct/page_tree.h"
#include "pdflib/document/copy.h"
#include "pdflib/document/doc_open.h"
#include "pdflib/errors/report.h"
#include "pdflib/object/dob.h"
#include "pdflib/util/util.h"

namespace {

constexpr const char kMarkPattern[] =
    " BT 1 0 0 1 0 0 cm  1 0 0 1 0 0 Tm %lf %lf TD 0 0 0 rg /AriMarkFont 18 Tf (%s) Tj T* ET";
constexpr const char kMarkFontName[] = "AriMarkFont";
// Longest text a mark takes: its stream length is a 32-bit count.
constexpr size_t kMaxMarkText = 1 << 24;

// Appends the text with '(' ')' and '\' escaped, so it stays one literal string.
char* AppendEscaped(char* at, const char* text) {
  for (; *text != '\0'; ++text) {
    if (*text == '(' || *text == ')' || *text == '\\') *at++ = '\\';
    *at++ = *text;
  }
  return at;
}

// The pattern with its two numbers and the text filled in; the result is NUL-terminated.
void FormatMark(char* buffer, const char* text, Fixed x, Fixed y) {
  const Fixed numbers[2] = {x, y};
  int number = 0;
  char* at = buffer;
  for (const char* p = kMarkPattern; *p != '\0';) {
    if (std::strncmp(p, "%lf", 3) == 0) {
      at += FormatFixed(numbers[number++], at);
      p += 3;
    } else if (std::strncmp(p, "%s", 2) == 0) {
      at = AppendEscaped(at, text);
      p += 2;
    } else {
      *at++ = *p++;
    }
  }
  *at = '\0';
}

struct MarkAtoms {
  SBAtom contents = 0, resources = 0, procSet = 0, text = 0, font = 0, markFont = 0;
};

struct Mark {
  DobDoc document;
  MMHeap heap;
  const char* data;  // the content, kept in the Pages heap for every page's stream
  int32_t length;
  const char* fontName;
  MarkAtoms atoms;
};

ErrorNumber Put(const Mark& mark, DobObject* dictionary, SBAtom key, const DobObject& value) {
  return DobDictPut(dictionary, key, value.type, value.value, mark.heap, mark.document);
}

ErrorNumber PutName(const Mark& mark, DobObject* dictionary, const char* key, const char* name) {
  return DobDictPutNameByKeyName(key, name, dictionary, 0, mark.heap, mark.document);
}

// The page's own value of key, loaded; null when absent.
ErrorNumber OwnValue(const Mark& mark, const DobObject* dictionary, SBAtom key,
                     DobObject** valueOut) {
  return DobDictGet(dictionary, key, valueOut, mark.heap, mark.document);
}

bool Is(const Mark& mark, const DobObject* value, uint32_t type) {
  return value != nullptr && DobGetType(value, mark.heap, mark.document) == type;
}

// The array the mark's stream goes into: the page's own direct array, or a new indirect one
// holding what /Contents held. A referenced array is resolved and its streams taken over into
// the new array: appending to it would mark twice every page that shares it.
ErrorNumber ContentsArray(const Mark& mark, DobObject* pageDict, DobObject** arrayOut,
                          DobObject* newArray) {
  DobObject* contents = nullptr;
  ErrorNumber err = OwnValue(mark, pageDict, mark.atoms.contents, &contents);
  if (err != 0) return err;
  if (contents != nullptr && DobGetRawType(contents) == DobArray) {
    *arrayOut = contents;
    return 0;
  }
  err = DobNewArray(newArray, 0, 50, 1, mark.heap, mark.document);
  if (err != 0) return err;
  if (Is(mark, contents, DobArray)) {
    int32_t length = 0;
    err = DobArrayGetLength(contents, &length, mark.heap, mark.document);
    for (int32_t i = 0; err == 0 && i < length; ++i) {
      DobObject* element = nullptr;
      err = DobArrayGet(contents, i, &element, mark.heap, mark.document);
      if (err == 0) err = DobArrayPut(newArray, element, kDobAppend, mark.heap, mark.document);
    }
  } else if (contents != nullptr && !Is(mark, contents, DobNull)) {
    err = DobArrayPut(newArray, contents, kDobAppend, mark.heap, mark.document);
  }
  if (err == 0) err = Put(mark, pageDict, mark.atoms.contents, *newArray);
  *arrayOut = newArray;
  return err;
}

ErrorNumber AddStream(const Mark& mark, DobObject* pageDict) {
  DobObject* array = nullptr;
  DobObject newArray = DobNullValue();
  ErrorNumber err = ContentsArray(mark, pageDict, &array, &newArray);
  DobObject stream = DobNullValue();
  if (err == 0) err = DobNewStreamWithLength(&stream, mark.data, mark.length, 1, mark.heap,
                                             mark.document);
  if (err == 0) err = DobArrayPut(array, &stream, kDobAppend, mark.heap, mark.document);
  return err;
}

// The page's own resources dictionary. A page that inherits its resources gets its own copy of
// them, so the fonts and images it draws with stay in force next to the mark's font.
ErrorNumber OwnResources(const Mark& mark, dsPage page, DobObject* pageDict,
                         DobObject** resourcesOut, DobObject* made) {
  ErrorNumber err = OwnValue(mark, pageDict, mark.atoms.resources, resourcesOut);
  if (err != 0 || Is(mark, *resourcesOut, DobDict)) return err;
  DobObject* inherited = nullptr;
  DSGetPageResources(page, &inherited);
  if (inherited != nullptr && Is(mark, inherited, DobDict)) {
    DobObject copy = DobNullValue();
    err = DobDocCopyDict(inherited, &copy, mark.heap, mark.heap, mark.document, mark.document);
    if (err == 0) err = DobMakeIndirect(&copy, made, mark.document);
  } else {
    err = DobNewDict(made, 8, 1, mark.heap, mark.document);
  }
  if (err == 0) err = Put(mark, pageDict, mark.atoms.resources, *made);
  *resourcesOut = made;
  return err;
}

ErrorNumber AddTextProcSet(const Mark& mark, DobObject* resources) {
  DobObject* procSet = nullptr;
  ErrorNumber err = OwnValue(mark, resources, mark.atoms.procSet, &procSet);
  if (err != 0 || !Is(mark, procSet, DobArray)) return err;
  int32_t length = 0;
  err = DobArrayGetLength(procSet, &length, mark.heap, mark.document);
  for (int32_t i = 0; err == 0 && i < length; ++i) {
    DobObject* element = nullptr;
    err = DobArrayGet(procSet, i, &element, mark.heap, mark.document);
    SBAtom name = 0;
    if (err == 0 && Is(mark, element, DobName) &&
        DobGetName(element, &name, mark.heap, mark.document) == 0 && name == mark.atoms.text) {
      return 0;
    }
  }
  DobObject text = DobNullValue();
  if (err == 0) err = DobInitName(&text, mark.atoms.text);
  if (err == 0) err = DobArrayPut(procSet, &text, kDobAppend, mark.heap, mark.document);
  return err;
}

ErrorNumber AddFont(const Mark& mark, DobObject* resources) {
  DobObject font = DobNullValue();
  ErrorNumber err = DobNewDict(&font, 8, 1, mark.heap, mark.document);
  if (err == 0) err = PutName(mark, &font, "Type", "Font");
  if (err == 0) err = PutName(mark, &font, "Subtype", "Type1");
  if (err == 0) err = PutName(mark, &font, "Name", kMarkFontName);
  if (err == 0) err = PutName(mark, &font, "BaseFont", mark.fontName);
  if (err == 0) err = PutName(mark, &font, "Encoding", "MacRomanEncoding");
  DobObject* fonts = nullptr;
  if (err == 0) err = OwnValue(mark, resources, mark.atoms.font, &fonts);
  if (err != 0) return err;
  DobObject newFonts = DobNullValue();
  if (!Is(mark, fonts, DobDict)) {
    err = DobNewDict(&newFonts, 4, 1, mark.heap, mark.document);
    if (err == 0) err = Put(mark, resources, mark.atoms.font, newFonts);
    fonts = &newFonts;
  }
  return err != 0 ? err : Put(mark, fonts, mark.atoms.markFont, font);
}

ErrorNumber MarkPage(const Mark& mark, dsPage page) {
  DobObject* pageDict = nullptr;
  ErrorNumber err = DSGetPageDict(page, &pageDict);
  if (err == 0) err = AddStream(mark, pageDict);
  DobObject* resources = nullptr;
  DobObject made = DobNullValue();
  if (err == 0) err = OwnResources(mark, page, pageDict, &resources, &made);
  if (err == 0) err = AddTextProcSet(mark, resources);
  if (err == 0) err = AddFont(mark, resources);
  return err;
}

ErrorNumber MakeAtoms(DobDoc document, MarkAtoms* atoms) {
  ErrorNumber err = DAMakeAtom(document, "Contents", &atoms->contents);
  if (err == 0) err = DAMakeAtom(document, "Resources", &atoms->resources);
  if (err == 0) err = DAMakeAtom(document, "ProcSet", &atoms->procSet);
  if (err == 0) err = DAMakeAtom(document, "Text", &atoms->text);
  if (err == 0) err = DAMakeAtom(document, "Font", &atoms->font);
  if (err == 0) err = DAMakeAtom(document, kMarkFontName, &atoms->markFont);
  return err;
}

ErrorNumber NoBuffer() {
  REPORT_WARNING(kErrNoMem);
  return kErrNoMem;
}

}  // namespace

ErrorNumber DSMarkPages(DobDoc document, const char* text, const char* fontName,
                        uint32_t /*reserved*/, Fixed x, Fixed y) {
  if (text == nullptr || fontName == nullptr) return kErrNullParameter;
  MMHeap heap = nullptr;
  ErrorNumber err = DobDocGetPagesHeap(document, &heap);
  if (err != 0) return err;
  const size_t textLength = std::strlen(text);
  if (textLength > kMaxMarkText) return NoBuffer();
  // Escaping at most doubles the text.
  const size_t size = 2 * textLength + sizeof kMarkPattern + 200;
  void* buffer = nullptr;
  if (MMAllocateBlockInHeap(heap, static_cast<int32_t>(size), &buffer) != 0 || buffer == nullptr) {
    return NoBuffer();
  }
  FormatMark(static_cast<char*>(buffer), text, x, y);
  return DSAddMarkToAllPages(document, static_cast<const char*>(buffer), fontName);
}

ErrorNumber DSAddMarkToAllPages(DobDoc document, const char* content, const char* fontName) {
  if (content == nullptr || fontName == nullptr) return kErrNullParameter;
  if (DobDocIsInvalid(document)) return REPORT_ERROR(kErrDocNull), kErrDocNull;
  Mark mark{document, nullptr, nullptr, 0, fontName, {}};
  ErrorNumber err = DobDocGetPagesHeap(document, &mark.heap);
  if (err == 0) err = MakeAtoms(document, &mark.atoms);
  if (err != 0) return err;
  const size_t length = std::strlen(content);
  if (length > 2 * kMaxMarkText + sizeof kMarkPattern + 200) return NoBuffer();
  // The streams read their data at save time, so it lives as long as the document's pages.
  void* data = nullptr;
  if (length > 0) {
    if (MMAllocateBlockInHeap(mark.heap, static_cast<int32_t>(length), &data) != 0 ||
        data == nullptr) {
      return NoBuffer();
    }
    std::memcpy(data, content, length);
  }
  mark.data = static_cast<const char*>(data);
  mark.length = static_cast<int32_t>(length);

  int32_t count = 0;
  err = DSGetPageCount(document, &count);
  for (int32_t i = 0; err == 0 && i < count; ++i) {
    dsPage page = nullptr;
    err = DSAcquirePage(document, i, &page);
    if (err == 0) err = MarkPage(mark, page);
    // A lookup that fails half-way still hands back its record.
    if (page != nullptr) {
      const ErrorNumber released = DSReleasePage(page);
      if (err == 0) err = released;
    }
  }
  return err;
}
