// Reading helpers shared by the cross-reference readers.
#pragma once

#include "pdflib/file/pf.h"

// Reads until count bytes have come or the file ends. gotOut receives the number read; the
// result is 0 (also when the file ended early after some bytes), 418 when the file ended
// before the first byte, or another read error.
ErrorNumber XRReadBytes(SBStream stream, void* buffer, int32_t count, int32_t* gotOut);
