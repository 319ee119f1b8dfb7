// The content operator interpreter.
#include "pdflib/content/cp_interpret.h"

#include <cstdio>
#include <cstring>

#include "pdflib/content/cp_context.h"
#include "pdflib/content/form_xobject.h"
#include "pdflib/content/page_fonts.h"
#include "pdflib/content/text_items.h"
#include "pdflib/content/text_state.h"
#include "pdflib/errors/report.h"
#include "pdflib/parser/parser.h"

namespace {

bool IsWhite(int ch) { return ch == '\r' || ch == '\n' || ch == ' ' || ch == '\t'; }
bool IsNumberStart(int ch) { return ch == '-' || ch == '.' || (ch >= '0' && ch <= '9'); }

// Result of one operator or operand. kUnknown: characters that form no operator the interpreter
// knows, passed over inside a compatibility section (BX ... EX) and a bad token elsewhere;
// kBadToken: a known operator that cannot be carried out (missing operands, a failed Tj).
enum class Step { kNext, kUnknown, kBadToken, kFail };

class Interpreter {
 public:
  explicit Interpreter(CPParseContext context) : c_(context) {}

  ErrorNumber Run();

 private:
  // Reads the next character of the current token (white space and the end read as 0). A
  // delimiter ends the token as white space does, and is held back to start the next one (a
  // comment's '%' to be passed over); after it the token reads no further character.
  int Next() {
    if (held_ != 0) return 0;
    int ch = NextRaw();
    if (OPIsDelimiterChar(ch)) {
      held_ = ch;
      ch = 0;
      last_ = 0;
    }
    return ch;
  }
  // The next character, a delimiter too (the second '>' of ">>").
  int NextRaw() {
    int ch = 0;
    CPGetCharNoEOL(c_, &ch);
    Keep(ch);
    last_ = ch;
    return ch;
  }
  void Keep(int ch) {
    if (length_ < kCPTokenBufferSize) {
      token_[length_++] = static_cast<char>(ch);
      token_[length_] = 0;
    }
  }
  // The next character is white space or the end: a one-letter operator stands alone.
  bool Alone() { return Next() == 0; }

  Step Dispatch(int first);
  Step Number(int first);
  Step Name();
  Step Push(uintptr_t value, int32_t kind);
  Step Pop(int count);
  Step PopNumbers(int count, Fixed* values);
  Step Clear() {
    CPClearTokens(c_);
    return Step::kNext;
  }
  Step Save();
  Step Restore();
  Step DictEnd();
  Step InlineImage(bool fromBI);
  Step TextOperator();  // T...
  Step Constant(const char* rest, uintptr_t value, int32_t kind);
  int SkipComment();
  void PassOverUnknown(bool onlyFirstRead);

  Step OpB();
  Step OpE();
  Step OpC();
  Step OpD();
  Step OpLowerF();
  Step OpLowerR();
  Step OpLowerS();
  Step OpUpperS();
  Step OpLowerT();

  ErrorNumber ReportBadToken(ErrorNumber code, const char* format);

  CPParseContext c_;
  char token_[kCPTokenBufferSize + 1] = {};
  int32_t length_ = 0;
  int held_ = 0;  // first character of the next token, held back by a number or a name
  int last_ = 0;  // the character read last for the current token (0: white space or the end)
  bool operand_ = false;    // the current token is an operand, not an operator
  int32_t operandBase_ = 0;  // stack entries below the operands of the coming operator
  int32_t compatDepth_ = 0;  // BX sections open (nested ones counted)
  ErrorNumber failure_ = 0;
};

ErrorNumber Interpreter::ReportBadToken(ErrorNumber code, const char* format) {
  const int32_t offset = CPGetReaderOffset(c_);
  // A token of one or two characters is shown with what follows it.
  for (int32_t i = 1; i <= 2; ++i) {
    if (token_[i] != 0) continue;
    int ch = 0;
    CPGetChar(c_, &ch);
    token_[i] = static_cast<char>(ch);
    if (length_ <= i) {
      length_ = i + 1;
      token_[length_] = 0;
    }
  }
  char message[200];
  std::snprintf(message, sizeof message, format, static_cast<long>(offset));
  ReportErrorDetailed(code, nullptr, SRC_LINE_FILE, message, token_, nullptr, nullptr, nullptr,
                      nullptr, 0);
  return code;
}

Step Interpreter::Push(uintptr_t value, int32_t kind) {
  if (CPPushToken(value, kind, c_)) return Step::kNext;
  // The overflow was recorded by the push; the page ends here.
  failure_ = kErrBadDrawingToken;
  return Step::kFail;
}

Step Interpreter::Pop(int count) {
  for (int i = 0; i < count; ++i) {
    if (!CPPopToken(nullptr, nullptr, c_)) return Step::kBadToken;
  }
  return Step::kNext;
}

// Pops count numbers; values (may be null) receives them in the order they were written.
Step Interpreter::PopNumbers(int count, Fixed* values) {
  for (int i = count - 1; i >= 0; --i) {
    Fixed value = 0;
    if (!CPPopFixed(&value, c_)) return Step::kBadToken;
    if (values != nullptr) values[i] = value;
  }
  return Step::kNext;
}

Step Interpreter::Number(int first) {
  char text[kCPTokenBufferSize + 1];
  int32_t count = 0;
  text[count++] = static_cast<char>(first);
  int ch = 0;
  for (;;) {
    ch = 0;
    CPGetCharNoEOL(c_, &ch);
    if (!IsNumberChar(ch)) break;
    // Digits beyond the buffer are read and dropped.
    if (count < kCPTokenBufferSize) text[count++] = static_cast<char>(ch);
  }
  text[count] = 0;
  held_ = ch;
  int ok = 0;
  Fixed value = CPParseNumberText(text, count, &ok);
  if (!ok) value = c_->lastNumber;
  c_->lastNumber = value;
  void* cell = nullptr;
  ErrorNumber err = CPAllocate(c_, sizeof(Fixed), &cell);
  if (err != 0) {
    failure_ = err;
    return Step::kFail;
  }
  if (cell == nullptr) return Step::kNext;
  std::memcpy(cell, &value, sizeof value);
  return Push(reinterpret_cast<uintptr_t>(cell), kCPTokenNumber);
}

Step Interpreter::Name() {
  char name[kCPTokenBufferSize + 1];
  held_ = CPReadName(c_, name);
  const int32_t size = static_cast<int32_t>(std::strlen(name)) + 1;
  void* copy = nullptr;
  ErrorNumber err = CPAllocate(c_, size, &copy);
  if (err != 0) {
    failure_ = err;
    return Step::kFail;
  }
  if (copy == nullptr) return Step::kNext;
  std::memcpy(copy, name, size);
  return Push(reinterpret_cast<uintptr_t>(copy), kCPTokenName);
}

Step Interpreter::Save() {
  if (c_->stackDepth >= kCPMaxSavedStates) {
    failure_ = ReportBadToken(kErrGStateOverflow, "Graphics state stack overflow.   offset = %ld");
    return Step::kFail;
  }
  c_->stateStack[c_->stackDepth] = c_->currentState;
  c_->savedFont[c_->stackDepth] = c_->currentFont;
  ++c_->stackDepth;
  return Step::kNext;
}

Step Interpreter::Restore() {
  // Unbalanced Q is common in real files: with nothing saved it is ignored.
  if (c_->stackDepth <= 0) return Step::kNext;
  --c_->stackDepth;
  c_->currentState = c_->stateStack[c_->stackDepth];
  c_->currentFont = c_->savedFont[c_->stackDepth];
  c_->savedFont[c_->stackDepth] = 0;
  return Step::kNext;
}

Step Interpreter::DictEnd() {
  for (int32_t i = c_->tokenCount - 1; i >= 0; --i) {
    if (c_->tokenKinds[i] != kCPTokenDictStart) continue;
    CPSetTokenCount(c_, i);
    return Push(0, kCPTokenDict);
  }
  return Step::kNext;  // no "<<": nothing happens
}

Step Interpreter::InlineImage(bool fromBI) {
  if (!fromBI) {
    while (CPGetTokenCount(c_) >= 2) Pop(2);
    CPClearTokens(c_);
  }
  ErrorNumber err = CPSkipInlineImage(c_);
  if (err != 0) {
    if (fromBI) ReportError(err, SRC_LINE_FILE);
    return Step::kBadToken;
  }
  return Step::kNext;
}

Step Interpreter::Constant(const char* rest, uintptr_t value, int32_t kind) {
  for (const char* p = rest; *p != 0; ++p) {
    if (Next() != *p) return Step::kUnknown;
  }
  operand_ = true;
  return Push(value, kind);
}

// A comment runs to the end of its line, or of its stream when the contents are an array of
// streams: a comment left open at a stream's end does not take the next stream's first line.
// Returns the first character of that next stream, or 0.
int Interpreter::SkipComment() {
  for (;;) {
    int ch = 0;
    if (!CPGetChar(c_, &ch)) return 0;
    if (CPTakenBeginsStream(c_)) return ch;
    if (ch == '\r' || ch == '\n') return 0;
  }
}

// Inside BX ... EX: the rest of an operator's name is read, and the operands written for it are
// dropped. The character that ends the name starts the next token, unless the unknown token was
// that one character alone.
void Interpreter::PassOverUnknown(bool onlyFirstRead) {
  int ch = last_;
  while (ch != 0 && OPIsNameChar(ch)) {
    ch = Next();
    onlyFirstRead = false;
  }
  if (ch != 0 && !onlyFirstRead) held_ = ch;
  if (CPGetTokenCount(c_) > operandBase_) CPSetTokenCount(c_, operandBase_);
}

Step Interpreter::TextOperator() {
  Fixed v[6] = {};
  switch (Next()) {
    case 'R':
      return Constant("UE", 1, kCPTokenBoolean);
    case 'c':
    case 'r':
    case 's':
    case 'w':
    case 'z':
      return Pop(1);
    case 'L':
      if (PopNumbers(1, v) != Step::kNext) return Step::kBadToken;
      CPSetLeading(&c_->currentState, v[0]);
      return Step::kNext;
    case 'd':
      if (PopNumbers(2, v) != Step::kNext) return Step::kBadToken;
      CPMoveTextLine(c_, v[0], v[1]);
      return Step::kNext;
    case 'D':
      if (PopNumbers(2, v) != Step::kNext) return Step::kBadToken;
      CPMoveTextLineSetLeading(&c_->currentState, v[0], v[1]);
      return Step::kNext;
    case '*':
      CPNextTextLine(c_);
      return Step::kNext;
    case 'm': {
      if (PopNumbers(6, v) != Step::kNext) return Step::kBadToken;
      FixedMatrix m{v[0], v[1], v[2], v[3], v[4], v[5]};
      CPSetTextMatrix(&c_->currentState, &m);
      return Step::kNext;
    }
    case 'f': {
      uintptr_t name = 0;
      if (!CPPopToken(nullptr, nullptr, c_)) return Step::kBadToken;
      if (!CPPopTokenOfKind(&name, kCPTokenName, c_)) return Step::kBadToken;
      CPSelectFont(reinterpret_cast<const char*>(name), &c_);
      return Step::kNext;
    }
    case 'j':
      return CPShowText(c_) ? Step::kNext : Step::kBadToken;
    case 'J':
      if (!CPShowTextArray(c_)) return Step::kBadToken;
      return Clear();
    default:
      return Step::kUnknown;
  }
}

Step Interpreter::OpB() {
  switch (Next()) {
    case 0:
    case '*':
      return Step::kNext;  // B, B*
    case 'X':
      if (compatDepth_ < INT32_MAX) ++compatDepth_;
      return Step::kNext;
    case 'T':
      CPBeginTextState(&c_->currentState);
      return Step::kNext;
    case 'D':
      if (Next() != 'C') return Step::kUnknown;
      return Pop(2);
    case 'M':
      return Next() == 'C' ? Step::kNext : Step::kUnknown;  // BMC leaves its operand
    case 'I':
      return InlineImage(true);
    default:
      return Step::kUnknown;
  }
}

Step Interpreter::OpE() {
  switch (Next()) {
    case 'T':
    case 'I':
      return Step::kNext;
    case 'X':
      if (compatDepth_ > 0) --compatDepth_;  // an EX without its BX changes nothing
      return Step::kNext;
    case 'M':
      return Next() == 'C' ? Step::kNext : Step::kUnknown;
    default:
      return Step::kUnknown;
  }
}

Step Interpreter::OpC() {
  Fixed v[6] = {};
  switch (Next()) {
    case 0:
      return PopNumbers(6, nullptr);
    case 'm': {
      if (PopNumbers(6, v) != Step::kNext) return Step::kBadToken;
      FixedMatrix m{v[0], v[1], v[2], v[3], v[4], v[5]};
      CPConcatCTM(&c_->currentState, &m);
      return Step::kNext;
    }
    case 's':
      return Pop(1);
    default:
      return Step::kUnknown;
  }
}

Step Interpreter::OpD() {
  switch (Next()) {
    case 'o':
      return CPDoXObject(c_) ? Step::kNext : Step::kBadToken;
    case 'P':
      return Pop(2);
    default:
      return Step::kUnknown;
  }
}

Step Interpreter::OpLowerF() {
  switch (Next()) {
    case 0:
    case '*':
      return Step::kNext;
    case 'a':
      return Constant("lse", 0, kCPTokenBoolean);
    default:
      return Step::kUnknown;
  }
}

Step Interpreter::OpLowerR() {
  switch (Next()) {
    case 'g':
      return Pop(3);
    case 'e':
      return Pop(4);
    case 'i':
      return Pop(1);
    default:
      return Step::kNext;  // r followed by anything else is accepted
  }
}

Step Interpreter::OpLowerS() {
  switch (Next()) {
    case 0:
      return Step::kNext;
    case 'h':
      return Pop(1);
    case 'c': {
      const int ch = Next();
      return (ch == 0 || ch == 'n') ? Clear() : Step::kUnknown;
    }
    default:
      return Step::kUnknown;
  }
}

Step Interpreter::OpUpperS() {
  switch (Next()) {
    case 0:
      return Step::kNext;
    case 'C':
      Next();  // SCN, or SC followed by anything else
      return Clear();
    default:
      return Step::kUnknown;
  }
}

Step Interpreter::OpLowerT() {
  if (Next() != 'r') return Step::kNext;  // t followed by anything else is accepted
  return Constant("ue", 1, kCPTokenBoolean);
}

Step Interpreter::Dispatch(int first) {
  if (IsNumberStart(first)) {
    operand_ = true;
    return Number(first);
  }
  switch (first) {
    case '/':
      operand_ = true;
      return Name();
    case '(':
      operand_ = true;
      CPReadLiteralString(c_);  // its errors are reported where they occur
      return Step::kNext;
    case '<': {
      operand_ = true;
      int ch = 0;
      CPGetChar(c_, &ch);
      Keep(ch);
      if (ch == '<') return Push(0, kCPTokenDictStart);
      ErrorNumber err = CPReadHexString(c_, ch);
      if (err == kErrNoMemHeap || err == kErrNoMem) {
        failure_ = err;
        return Step::kFail;
      }
      return err == 0 ? Step::kNext : Step::kBadToken;
    }
    case '>':
      operand_ = true;
      return NextRaw() == '>' ? DictEnd() : Step::kBadToken;
    case '[':
      operand_ = true;
      return Push(0, kCPTokenArrayStart);
    case ']':
      operand_ = true;
      return Push(0, kCPTokenArrayEnd);
    case '\'':
      if (!Alone()) return Step::kUnknown;
      CPNextTextLine(c_);
      return CPShowText(c_) ? Step::kNext : Step::kBadToken;
    case 'B':
      return OpB();
    case 'b':
    case 'W': {
      const int ch = Next();
      return (ch == 0 || ch == '*') ? Step::kNext : Step::kUnknown;  // b, b*, W, W*
    }
    case 'C':
      return Next() == 'S' ? Pop(1) : Step::kUnknown;
    case 'c':
      return OpC();
    case 'D':
      return OpD();
    case 'd': {
      const int ch = Next();
      if (ch == 0) return Clear();
      if (ch == '0') return Pop(2);
      if (ch == '1') return Pop(6);
      return Step::kUnknown;
    }
    case 'E':
      return OpE();
    case 'F': {
      const int ch = Next();
      if (ch == 0) return Step::kNext;
      return ch == 'A' ? Constant("LSE", 0, kCPTokenBoolean) : Step::kUnknown;
    }
    case 'f':
      return OpLowerF();
    case 'G':
    case 'i':
    case 'J':
    case 'j':
    case 'w':
      return Alone() ? Pop(1) : Step::kUnknown;
    case 'g': {
      const int ch = Next();
      if (ch == 0 || ch == 's') return Pop(1);
      return Step::kUnknown;
    }
    case 'h':
      return Step::kNext;  // takes no further letter
    case 'I':
      return Next() == 'D' ? InlineImage(false) : Step::kUnknown;
    case 'K':
    case 'k':
    case 'v':
    case 'y':
      return Alone() ? Pop(4) : Step::kUnknown;
    case 'l':
    case 'm':
      return Alone() ? Pop(2) : Step::kUnknown;
    case 'M': {
      const int ch = Next();
      if (ch == 0) return Pop(1);
      return ch == 'P' ? Step::kNext : Step::kUnknown;  // MP leaves its operand
    }
    case 'n': {
      const int ch = Next();
      if (ch == 0) return Step::kNext;
      return ch == 'u' ? Constant("ll", 0, kCPTokenNull) : Step::kUnknown;
    }
    case 'q':
      return Alone() ? Save() : Step::kUnknown;
    case 'Q':
      return Alone() ? Restore() : Step::kUnknown;
    case 'R':
      return Next() == 'G' ? Pop(3) : Step::kNext;  // R followed by anything else is accepted
    case 'r':
      return OpLowerR();
    case 's':
      return OpLowerS();
    case 'S':
      return OpUpperS();
    case 'T':
      return TextOperator();
    case 't':
      return OpLowerT();
    default:
      return Step::kUnknown;
  }
}

ErrorNumber Interpreter::Run() {
  for (;;) {
    int first = 0;
    if (held_ != 0 && !IsWhite(held_)) {
      first = held_;
    } else {
      do {
        if (!CPGetCharNoEOL(c_, &first)) return 0;
      } while (first == 0);
    }
    held_ = 0;
    if (first == '%') {
      held_ = SkipComment();  // a comment is white space
      continue;
    }
    length_ = 0;
    token_[0] = 0;
    Keep(first);
    last_ = first;
    operand_ = false;
    const Step step = Dispatch(first);
    if (step == Step::kFail) return failure_;
    if (step == Step::kUnknown && compatDepth_ > 0) {
      // Inside BX ... EX an operator this interpreter does not know is passed over.
      PassOverUnknown(length_ == 1);
      continue;
    }
    if (step != Step::kNext) {
      return ReportBadToken(kErrBadDrawingToken, "bad token.   offset = %ld");
    }
    if (!operand_) operandBase_ = c_->tokenCount;
  }
}

}  // namespace

ErrorNumber CPInterpretContents(CPParseContext context, int32_t rotation, const DSRect* mediaBox,
                                const FixedMatrix* initialMatrix) {
  if (context == nullptr) return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  const DSRect box = mediaBox != nullptr ? *mediaBox : DSRect{0, 0, 0, 0};
  CPInitGraphicsState(&context->currentState, rotation, box.left, box.top, box.right,
                      box.bottom);
  if (initialMatrix != nullptr) context->currentState.ctm = *initialMatrix;
  Interpreter interpreter(context);
  return interpreter.Run();
}
