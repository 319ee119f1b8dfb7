// 16.16 fixed-point arithmetic and matrices.
#include <cmath>
#include <cstdint>

#include "pdflib/util/util.h"

namespace {
// The value + 0.5 truncated toward zero, keeping the low 32 bits of the integer.
Fixed RoundKeepLow32(double value) {
  // For example, 2.5 gives 3 and -2.7 gives -2, because trunc(-2.2) is -2. Non-finite or huge
  // values give 0. Otherwise only the low 32 bits are kept, so large results wrap instead of
  // saturating.
  double rounded = std::trunc(value + 0.5);
  if (!std::isfinite(rounded)) return 0;
  if (rounded >= 9.2e18 || rounded <= -9.2e18) return 0;
  return static_cast<Fixed>(static_cast<uint32_t>(static_cast<int64_t>(rounded)));
}
}  // namespace

// The product of two 16.16 values has 32 fraction bits, and dividing by 65536 brings it back to
// 16. For example, 0x18000 (1.5) times 0x20000 (2.0) gives 0x30000 (3.0).
Fixed FixedMul(Fixed x, Fixed y) {
  return RoundKeepLow32(static_cast<double>(x) * static_cast<double>(y) / 65536.0);
}

Fixed FixedDiv(Fixed x, Fixed y) {
  // Division by zero yields 0.
  if (y == 0) return 0;
  return RoundKeepLow32(static_cast<double>(x) / static_cast<double>(y) * 65536.0);
}

// Unlike FixedMul, out-of-range values saturate to INT32_MAX or INT32_MIN, and NaN gives 0.
Fixed FixedFromDouble(double value) {
  if (std::isnan(value)) return 0;
  double scaled = std::trunc(value * 65536.0 + 0.5);
  if (scaled >= 2147483647.0) return INT32_MAX;
  if (scaled <= -2147483648.0) return INT32_MIN;
  return static_cast<Fixed>(scaled);
}

void SetFixedMatrix(FixedMatrix* matrix, Fixed a, Fixed b, Fixed c, Fixed d, Fixed e, Fixed f) {
  *matrix = FixedMatrix{a, b, c, d, e, f};
}

// 0x10000 is 1.0 in 16.16.
void SetIdentityMatrix(FixedMatrix* matrix) { *matrix = FixedMatrix{0x10000, 0, 0, 0x10000, 0, 0}; }

namespace {
// Fixed-point sums wrap as unsigned 32-bit numbers.
Fixed Add(Fixed x, Fixed y) {
  return static_cast<Fixed>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
}
}  // namespace

// Applies m1 then m2 to a row vector [x y 1]: m1's translation passes through m2's linear part
// before m2's translation is added. The result is built in r first, so out may be the same as m1
// or m2.
void ConcatFixedMatrix(const FixedMatrix* m1, const FixedMatrix* m2, FixedMatrix* out) {
  FixedMatrix r;
  r.a = Add(FixedMul(m1->a, m2->a), FixedMul(m1->b, m2->c));
  r.b = Add(FixedMul(m1->a, m2->b), FixedMul(m1->b, m2->d));
  r.c = Add(FixedMul(m1->c, m2->a), FixedMul(m1->d, m2->c));
  r.d = Add(FixedMul(m1->c, m2->b), FixedMul(m1->d, m2->d));
  r.e = Add(Add(FixedMul(m1->e, m2->a), FixedMul(m1->f, m2->c)), m2->e);
  r.f = Add(Add(FixedMul(m1->e, m2->b), FixedMul(m1->f, m2->d)), m2->f);
  *out = r;
}
