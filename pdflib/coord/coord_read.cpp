// The coordinate-file reader: one record per command line, options set as they are met.
#include <cstdio>
#include <cstring>
#include <string>

#include "pdflib/coord/coord_line.h"
#include "pdflib/coord/coord_rect.h"
#include "pdflib/errors/report.h"
#include "pdflib/stream/sb.h"

namespace {

// Commands whose parameter is kept in the record.
bool UsesParameter(int32_t code) {
  // Each listed code keeps the empty parameter that PrepareRecord left. Every other code, known or
  // not, gets the line's parameter copied in.
  switch (code) {
    case 501: case 511: case 512: case 520: case 522: case 536: case 540:
      return false;
    default:
      return true;
  }
}

bool IsOption(int32_t code) { return code >= 531 && code <= 534; }

// Matches the whole text. Each unit must equal the word's letter, ignoring ASCII case, and the
// text must end where the word ends. So "TRUE" matches "true", but "true " and "trueish" do not.
// Any unit above 0x7F fails at once.
bool EqualsNoCase(const char16_t* text, const char* word) {
  for (; *word != '\0'; ++text, ++word) {
    if (*text > 0x7F || !CPCharsEqualNoCase(*text, static_cast<unsigned char>(*word))) return false;
  }
  return *text == u'\0';
}

// Keeps at most room - 1 units and always writes the terminator, so room must be at least 1. With
// room 330 and length 400, 329 units are copied and destination[329] is zero.
void CopyUnits(char16_t* destination, const char16_t* source, int32_t length, int32_t room) {
  const int32_t n = length < room - 1 ? length : room - 1;
  std::memcpy(destination, source, static_cast<size_t>(n) * sizeof(char16_t));
  destination[n] = u'\0';
}

// A refusal of the file's line: the warning, and where the file was opened named (a split's
// coordinate file) a report naming it and the line, so that a program's last line says which
// file and where. The viewer's editor, whose file is unnamed, only warns.
void RefuseLine(SBStream stream, ErrorNumber code, const std::string& text) {
  ShowWarningNoOwner(text.c_str());
  PFFile file = nullptr;
  SBGetFile(stream, &file);
  const std::string role = PFFileRole(file);
  // An empty role means the stream's file was opened without one, so only the warning is given.
  if (role.empty()) return;
  const std::string where =
      PFFileShownPath(file) + ", line " + std::to_string(SBLineNumber(stream));
  std::string reason = text;
  // Only one trailing period is dropped for the reason. The full text is still passed alongside
  // it.
  if (!reason.empty() && reason.back() == '.') reason.pop_back();
  ReportFileErrorDetailed(code, SRC_LINE_FILE, role.c_str(), where.c_str(), text.c_str(),
                          where.c_str(), reason.c_str());
}

// leftRight picks which of the two rectangle messages is shown. Both go out as kErrIrregularRect
// refusals.
void WarnRectangle(SBStream stream, bool leftRight, const char* keyword) {
  // The keyword is cut to its buffer's size so the warning stays bounded.
  std::string text = "Rectangle (";
  text.append(keyword, strnlen(keyword, kCPKeywordBufferSize));
  text += leftRight ? ") left side must be less than right." : ") bottom side must be less than top.";
  RefuseLine(stream, kErrIrregularRect, text);
}

// Where ApplyOption sends each option. A null pointer means the caller did not ask for that
// option. openedList starts null.
struct ReadOutputs {
  char16_t* extractFileName;
  SBStream* listStreamOut;
  int32_t* includeAllOut;
  int32_t* skipHeaderOut;
  SBStream openedList;  // the list stream this read opened, handed out at the end
};

// Opens the list file of a "getfilenamesfromlistinfile" line; a list opened by an earlier line of
// this read is closed, only the last one is used.
ErrorNumber OpenListFile(const CPCoordinateLine& line, ReadOutputs* outputs) {
  // A path of 330 or more units is refused here, before any file is opened.
  if (line.parameterLength > kCPListPathMaxUnits) {
    ReportErrorDetailed(kErrBadFilename, nullptr, SRC_LINE_FILE,
                        "The list file path of the coordinate file is too long.",
                        line.parameter, nullptr, nullptr, nullptr, nullptr, 1);
    return kErrBadFilename;
  }
  PFFile file = nullptr;
  ErrorNumber err = PFOpenFile(line.parameter, &file, kPFReadShared, 1);
  if (err != 0) return err;
  SBStream stream = nullptr;
  err = SBOpenStream(file, &stream);
  if (err != 0) {
    PFCloseFile(file);
    return err;
  }
  // The earlier list is closed only once the new one is open. When this open fails, the earlier
  // stream stays in openedList and is closed at the end of ReadFile, because the error ends the
  // read.
  if (outputs->openedList != nullptr) SBCloseStream(outputs->openedList);
  outputs->openedList = stream;
  return 0;
}

ErrorNumber ApplyOption(int32_t code, const CPCoordinateLine& line, ReadOutputs* outputs) {
  switch (code) {
    case kCPCmdIncludeAll:
      if (outputs->includeAllOut != nullptr) {
        // Any other value leaves includeAll as it was: 1 from ReadCoordinates, or the value set by
        // an earlier includeAll line.
        if (EqualsNoCase(line.parameter, "true")) *outputs->includeAllOut = 1;
        if (EqualsNoCase(line.parameter, "false")) *outputs->includeAllOut = 0;
      }
      return 0;
    case kCPCmdSkipHeader:
      // The parameter is not looked at; the line's presence alone sets the option.
      if (outputs->skipHeaderOut != nullptr) *outputs->skipHeaderOut = 1;
      return 0;
    case kCPCmdExtractFileName:
      if (outputs->extractFileName != nullptr) {
        CopyUnits(outputs->extractFileName, line.parameter, line.parameterLength, kCPNameUnits);
      }
      return 0;
    case kCPCmdGetFileNamesFromListInFile:
      // With no list output, the line opens nothing and the read goes on. An open failure is
      // returned and stops the read.
      return outputs->listStreamOut != nullptr ? OpenListFile(line, outputs) : 0;
    default:
      return 0;
  }
}

// The number fields must start at 0 because CPReadParameterNumbers leaves a missing number
// untouched. ReadFile writes the rectangle afterwards.
void PrepareRecord(CPCoordinateRect* record) {
  record->code = 0;
  record->parameter[0] = u'\0';
  record->foundText[0] = u'\0';
  record->previousText[0] = u'\0';
  record->foundLength = 0;
  record->number1 = 0;
  record->number2 = 0;
  record->found = 0;
}

// The numbers are read from the copied parameter, so from at most kCPRectTextUnits - 1 units. 523,
// 543 and 545 take one number; 524 and 546 take two. For example, "3 7" gives number1 3 and
// number2 7.
void FillCommand(int32_t code, const CPCoordinateLine& line, CPCoordinateRect* record) {
  record->code = code;
  if (UsesParameter(code)) {
    CopyUnits(record->parameter, line.parameter, line.parameterLength, kCPRectTextUnits);
  }
  switch (code) {
    case kCPCmdProvideFileNameFromSelectedWord:
    case kCPCmdExtractTextSkipWords:
    case kCPCmdExtractTextSkipCharacters:
      CPReadParameterNumbers(record->parameter, &record->number1, nullptr);
      break;
    case kCPCmdProvideFileNameFromRangeOfCharacters:
    case kCPCmdExtractTextSelectedWords:
      CPReadParameterNumbers(record->parameter, &record->number1, &record->number2);
      break;
    case kCPCmdExtractSeparatorChar:
      // Only the first unit of the separator parameter is kept, so ";," becomes ";".
      if (record->parameter[0] != u'\0') record->parameter[1] = u'\0';
      break;
    default:
      break;
  }
}

// Each line is parsed, its rectangle checked, and then written into the next free record, which
// counts only when its code is non-zero. A line with no command leaves that slot for the next line
// to overwrite. Any error ends the loop.
ErrorNumber ReadFile(SBStream stream, CPCoordinateRect* records, int32_t* countInOut,
                     int32_t maximum, ReadOutputs* outputs, bool keepOptions) {
  CPCoordinateLine parsed;
  CPCoordinateLine* line = &parsed;
  char text[kCPLineBufferSize];
  ErrorNumber result = 0;
  for (;;) {
    const ErrorNumber err = SBReadLine(stream, text, kCPLineBufferSize);
    if (err == kErrEndOfFile) break;
    if (err != 0) {
      ShowWarningNoOwner("Coordinate file could not be read.  Try re-creating it.");
      result = err;
      break;
    }
    // A line in which the parser finds no keyword is skipped without touching the records.
    if (!CPParseCoordinateLine(text, line)) continue;
    // Left must not exceed right, and bottom must not exceed top. Equal edges pass, and so does a
    // line with no numbers, whose rectangle is all zeros.
    if (line->rect[0] > line->rect[2]) {
      WarnRectangle(stream, true, line->keyword);
      result = kErrIrregularRect;
      break;
    }
    if (line->rect[3] > line->rect[1]) {
      WarnRectangle(stream, false, line->keyword);
      result = kErrIrregularRect;
      break;
    }
    // Checked before anything of the line is stored: the array needs no room past maximum.
    if (*countInOut >= maximum) {
      // This check comes before the keyword is looked up, so once the array is full even an
      // unknown keyword or an option line ends the read.
      RefuseLine(stream, kErrUnsuccessful,
                 "Coordinate file contains too many rectangles to watch for text change.");
      result = kErrUnsuccessful;
      break;
    }
    CPCoordinateRect* record = &records[*countInOut];
    PrepareRecord(record);
    // A keyword cut to fit its buffer is treated as unknown without a lookup.
    const int32_t code = line->keywordTooLong ? 0 : CPCoordinateCodeOfKeyword(line->keyword);
    if (IsOption(code)) {
      // An option is applied even when its record is not kept. In the plain read, its record keeps
      // code 0 and so takes no slot.
      result = ApplyOption(code, *line, outputs);
      if (result != 0) break;
      // The editor keeps the option lines, includeAll only when it asked for that option.
      if (keepOptions && (code != kCPCmdIncludeAll || outputs->includeAllOut != nullptr)) {
        record->code = code;
        CopyUnits(record->parameter, line->parameter, line->parameterLength, kCPRectTextUnits);
      }
    } else if (code != 0) {
      FillCommand(code, *line, record);
    }
    // The rectangle is stored for every line, but only a record whose code became non-zero is
    // counted.
    record->left = line->rect[0];
    record->top = line->rect[1];
    record->right = line->rect[2];
    record->bottom = line->rect[3];
    if (record->code != 0) ++*countInOut;
  }
  // When several list lines were met, only the stream of the last one is left here.
  if (outputs->listStreamOut != nullptr && outputs->openedList != nullptr) {
    if (result == 0) {
      *outputs->listStreamOut = outputs->openedList;
    } else {
      // A failed read hands out no list: nobody would close it.
      SBCloseStream(outputs->openedList);
    }
  }
  return result;
}

ErrorNumber ReadCoordinates(SBStream stream, CPCoordinateRect* records, int32_t* countInOut,
                            int32_t maximum, char16_t* extractFileName, SBStream* listStreamOut,
                            int32_t* includeAllOut, int32_t* skipHeaderOut, bool keepOptions) {
  // maximum is not checked here. With maximum at or below *countInOut, the first line holding a
  // keyword is refused as too many.
  if (records == nullptr || countInOut == nullptr || *countInOut < 0) {
    return kErrNullParameter;
  }
  // includeAll is 1 before any line is read, so a file without that option reports 1.
  if (includeAllOut != nullptr) *includeAllOut = 1;
  ReadOutputs outputs{extractFileName, listStreamOut, includeAllOut, skipHeaderOut, nullptr};
  return ReadFile(stream, records, countInOut, maximum, &outputs, keepOptions);
}

}  // namespace

ErrorNumber CPReadCoordinateFile(SBStream stream, CPCoordinateRect* records, int32_t* countInOut,
                                 int32_t maximum, char16_t* extractFileName,
                                 SBStream* listStreamOut, int32_t* includeAllOut,
                                 int32_t* skipHeaderOut, void* /*reserved*/) {
  // Plain read: option lines only set their outputs and take no record.
  return ReadCoordinates(stream, records, countInOut, maximum, extractFileName, listStreamOut,
                         includeAllOut, skipHeaderOut, false);
}

ErrorNumber CPReadCoordinateFileKeepOptions(SBStream stream, CPCoordinateRect* records,
                                            int32_t* countInOut, int32_t maximum,
                                            char16_t* extractFileName, SBStream* listStreamOut,
                                            int32_t* includeAllOut, int32_t* skipHeaderOut) {
  // Editor read: option lines are also stored as records, so they count toward maximum.
  return ReadCoordinates(stream, records, countInOut, maximum, extractFileName, listStreamOut,
                         includeAllOut, skipHeaderOut, true);
}
