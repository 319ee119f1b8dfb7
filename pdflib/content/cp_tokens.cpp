// The token stack of the content interpreter: operands wait here for their operator.
#include "pdflib/content/cp_tokens.h"

#include "pdflib/content/cp_context.h"
#include "pdflib/errors/report.h"
#include "pdflib/util/trace_log.h"

// Fails with 0 once kCPTokenStackSize (8000) entries are held; the value is not stored, so
// whatever it points to stays with the caller.
int CPPushToken(uintptr_t value, int32_t kind, CPParseContext context) {
  if (context == nullptr) return REPORT_WARNING(kErrNullParameter), 0;
  if (context->tokenCount >= kCPTokenStackSize) {
    REPORT_WARNING(kErrTokenStackFull);
    LogWriteString("\r\nToken stack overflow.\r\n");
    return 0;
  }
  context->tokenKinds[context->tokenCount] = kind;
  context->tokenValues[context->tokenCount] = value;
  // The slot may have held a hex string before, so its mark is cleared on each push.
  context->tokenHex[context->tokenCount] = 0;
  ++context->tokenCount;
  return 1;
}

int CPClearTokens(CPParseContext context) {
  if (context != nullptr) context->tokenCount = 0;
  return 1;
}

int CPPopToken(uintptr_t* valueOut, int32_t* kindOut, CPParseContext context) {
  // Outputs are cleared before any check, so on every failure the caller sees value 0 and
  // kCPTokenEmpty.
  if (valueOut != nullptr) *valueOut = 0;
  if (kindOut != nullptr) *kindOut = kCPTokenEmpty;
  if (context == nullptr) return REPORT_WARNING(kErrNullParameter), 0;
  if (context->tokenCount <= 0) {
    // An empty stack reports an error, not a warning, since an operator found fewer operands than
    // it needs.
    context->tokenCount = 0;
    REPORT_ERROR(kErrTokenStackUnderflow);
    return 0;
  }
  --context->tokenCount;
  if (valueOut != nullptr) *valueOut = context->tokenValues[context->tokenCount];
  if (kindOut != nullptr) *kindOut = context->tokenKinds[context->tokenCount];
  return 1;
}

int CPPopTokenOfKind(uintptr_t* valueOut, int32_t kind, CPParseContext context) {
  int32_t popped = kCPTokenEmpty;
  // A popped entry of the wrong kind is still gone from the stack, and *valueOut still holds its
  // value.
  if (!CPPopToken(valueOut, &popped, context)) return 0;
  if (popped != kind) {
    REPORT_WARNING(kErrBadOperands);
    return 0;
  }
  return 1;
}

ErrorNumber CPPopString(void** blockOut, CPParseContext context) {
  if (blockOut != nullptr) *blockOut = nullptr;
  uintptr_t value = 0;
  int32_t kind = kCPTokenEmpty;
  if (!CPPopToken(&value, &kind, context)) return kErrBadOperands;
  // A string entry with a null block is treated the same as a wrong kind.
  if (kind != kCPTokenString || value == 0) {
    REPORT_WARNING(kErrBadOperands);
    return kErrBadOperands;
  }
  if (blockOut != nullptr) *blockOut = reinterpret_cast<void*>(value);
  return 0;
}

int CPPopFixed(Fixed* valueOut, CPParseContext context) {
  if (valueOut != nullptr) *valueOut = 0;
  uintptr_t value = 0;
  int32_t kind = kCPTokenEmpty;
  if (!CPPopToken(&value, &kind, context)) return 0;
  if (kind != kCPTokenNumber) {
    REPORT_WARNING(kErrBadOperands);
    return 0;
  }
  // A number's value is a pointer to its heap cell, not the Fixed itself; a null cell leaves 0 and
  // still counts as success.
  if (valueOut != nullptr && value != 0) *valueOut = *reinterpret_cast<const Fixed*>(value);
  return 1;
}

int32_t CPGetTokenCount(CPParseContext context) {
  return context == nullptr ? 0 : context->tokenCount;
}

void CPSetTokenCount(CPParseContext context, int32_t count) {
  if (context == nullptr) return;
  // Only ever drops entries: what lies above the count is no longer valid.
  if (count < 0) count = 0;
  if (count < context->tokenCount) context->tokenCount = count;
}

ErrorNumber CPGetTokenKind(int32_t index, int32_t* kindOut, CPParseContext context) {
  if (kindOut == nullptr || context == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  *kindOut = kCPTokenEmpty;
  // Index 0 is the bottom entry, the first pushed; an index at or above the count returns
  // kErrBadParameter without a report.
  if (index < 0 || index >= context->tokenCount) return kErrBadParameter;
  *kindOut = context->tokenKinds[index];
  return 0;
}

ErrorNumber CPGetTokenValue(int32_t index, uintptr_t* valueOut, CPParseContext context) {
  if (valueOut == nullptr || context == nullptr) {
    return REPORT_WARNING(kErrNullParameter), kErrNullParameter;
  }
  *valueOut = 0;
  if (index < 0 || index >= context->tokenCount) return kErrBadParameter;
  *valueOut = context->tokenValues[index];
  return 0;
}

int CPTokenIsHexString(int32_t index, CPParseContext context) {
  if (context == nullptr || index < 0 || index >= context->tokenCount) return 0;
  // The hex mark counts only for string entries, so a stale mark on another kind reads as 0.
  return context->tokenKinds[index] == kCPTokenString && context->tokenHex[index] != 0 ? 1 : 0;
}
