// Graphics state initialisation (page rotation) and the text-positioning operators.
#include <cmath>
#include <cstring>

#include "pdflib/content/cp_context.h"
#include "pdflib/content/text_state.h"

namespace {

// Rotation entries are converted as value * 65536 + 0.5 truncated toward zero, so -1.0 becomes
// -65535 and cos 90 becomes 0.
Fixed RotationEntry(double value) { return static_cast<Fixed>(std::trunc(value * 65536.0 + 0.5)); }

// Fixed-point sums wrap as unsigned 32-bit numbers.
Fixed WrapSub(Fixed x, Fixed y) {
  // Through uint32 an overflow wraps instead of being undefined: WrapSub(0x7FFF0000, -0x20000)
  // gives 0x80010000, a negative Fixed.
  return static_cast<Fixed>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y));
}
// WrapNeg(INT32_MIN) stays INT32_MIN.
Fixed WrapNeg(Fixed x) { return static_cast<Fixed>(0u - static_cast<uint32_t>(x)); }

}  // namespace

void CPInitGraphicsState(CPGraphicsState* state, int32_t rotation, Fixed mediaLeft,
                         Fixed mediaTop, Fixed mediaRight, Fixed mediaBottom) {
  if (state == nullptr) return;
  // Zeroing first leaves leading and every other field at 0 before the three matrices become
  // identity.
  std::memset(state, 0, sizeof *state);
  SetIdentityMatrix(&state->textMatrix);
  SetIdentityMatrix(&state->textLineMatrix);
  SetIdentityMatrix(&state->ctm);

  // Into 0..359; the remainder gives what adding or subtracting 360 repeatedly would.
  int32_t degrees = rotation % 360;
  // Example: -90 % 360 is -90, raised to 270; 450 gives 90.
  if (degrees < 0) degrees += 360;
  // An unrotated page keeps the identity CTM and no shift.
  if (degrees == 0) return;

  // The angle is negated. For 90 degrees the entries come out as 0, -65535, 65536, 0.
  double theta = -static_cast<double>(degrees) / 180.0 * 3.1415926535898;
  FixedMatrix r;
  SetFixedMatrix(&r, RotationEntry(std::cos(theta)), RotationEntry(std::sin(theta)),
                 RotationEntry(-std::sin(theta)), RotationEntry(std::cos(theta)), 0, 0);
  FixedMatrix turned;
  ConcatFixedMatrix(&r, &state->ctm, &turned);

  FixedMatrix t;
  SetIdentityMatrix(&t);
  // Only right angles get a shift, taken from the media box extents; any other angle gets the
  // rotation alone.
  switch (degrees) {
    case 90:
      t.f = WrapSub(mediaRight, mediaLeft);
      break;
    case 180:
      t.e = WrapSub(mediaRight, mediaLeft);
      t.f = WrapSub(mediaTop, mediaBottom);
      break;
    case 270:
      t.e = WrapSub(mediaTop, mediaBottom);
      break;
    default:
      break;
  }
  ConcatFixedMatrix(&turned, &t, &state->ctm);
}

// BT resets only the two text matrices; leading and the CTM carry over.
void CPBeginTextState(CPGraphicsState* state) {
  if (state == nullptr) return;
  SetIdentityMatrix(&state->textMatrix);
  SetIdentityMatrix(&state->textLineMatrix);
}

void CPMoveTextLineState(CPGraphicsState* state, Fixed tx, Fixed ty) {
  if (state == nullptr) return;
  FixedMatrix move;
  SetFixedMatrix(&move, 0x10000, 0, 0, 0x10000, tx, ty);
  FixedMatrix line;
  // The new line matrix is the translation concatenated with the old one, and the text matrix
  // restarts from it.
  ConcatFixedMatrix(&move, &state->textLineMatrix, &line);
  state->textLineMatrix = line;
  state->textMatrix = line;
}

void CPMoveTextLineSetLeading(CPGraphicsState* state, Fixed tx, Fixed ty) {
  if (state == nullptr) return;
  // TD stores the negated ty, so a ty of -14 points gives a leading of 14.
  state->leading = WrapNeg(ty);
  CPMoveTextLineState(state, tx, ty);
}

void CPNextTextLineState(CPGraphicsState* state) {
  if (state == nullptr) return;
  // T* moves by (0, -leading): a leading of 14 points gives a ty of -14 points.
  CPMoveTextLineState(state, 0, WrapNeg(state->leading));
}

void CPSetLeading(CPGraphicsState* state, Fixed leading) {
  if (state == nullptr) return;
  state->leading = leading;
}

void CPSetTextMatrix(CPGraphicsState* state, const FixedMatrix* matrix) {
  if (state == nullptr || matrix == nullptr) return;
  state->textMatrix = *matrix;
  state->textLineMatrix = *matrix;
  // Tm also zeroes clearedWords, which the line moves leave alone.
  std::memset(state->clearedWords, 0, sizeof state->clearedWords);
}

void CPConcatCTM(CPGraphicsState* state, const FixedMatrix* matrix) {
  if (state == nullptr || matrix == nullptr) return;
  FixedMatrix product;
  // The given matrix comes first in the concatenation, as the translation does in the line move.
  ConcatFixedMatrix(matrix, &state->ctm, &product);
  state->ctm = product;
}

void CPMoveTextLine(CPParseContext context, Fixed tx, Fixed ty) {
  // A null context is ignored, as null states are in the state forms.
  if (context == nullptr) return;
  CPMoveTextLineState(&context->currentState, tx, ty);
}

void CPNextTextLine(CPParseContext context) {
  if (context == nullptr) return;
  CPNextTextLineState(&context->currentState);
}
