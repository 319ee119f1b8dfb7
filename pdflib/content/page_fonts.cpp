// The font slots of a parse context: loading a page's fonts with their maps, Tf, and reset.
#include "pdflib/content/page_fonts.h"

#include <cstring>

#include "pdflib/content/cp_context.h"
#include "pdflib/memory/mm.h"

namespace {

CPParseContext ContextOf(CPParseContext* contextPointer) {
  return contextPointer == nullptr ? nullptr : *contextPointer;
}

// Reads the font's ToUnicode CMap into buffer; 0 bytes when it has none or it cannot be read.
int32_t ReadCMap(CPContentSource* source, int32_t index, unsigned char* buffer) {
  // The map reads only the bytes counted, so the buffer needs no clearing.
  if (buffer == nullptr) return 0;
  int32_t count = 0;
  if (source->ReadFontToUnicode(index, buffer, kCPMaxCMapBytes, &count) != 0) return 0;
  if (count < 0) return 0;
  return count > kCPMaxCMapBytes ? kCPMaxCMapBytes : count;
}

void TakeGlyphName(void* data, int32_t code, const char* glyphName) {
  static_cast<CUnicodeMap*>(data)->SetGlyphName(static_cast<uint32_t>(code), glyphName);
}

// Names the glyphs of the font's /Differences in its map (loaded before).
void LoadDifferences(CPContentSource* source, int32_t index, CUnicodeMap* map) {
  if (!map->IsValid()) return;
  // A font whose array cannot be read keeps its map as its encoding and CMap make it.
  (void)source->ReadFontDifferences(index, TakeGlyphName, map);
}

}  // namespace

void CPResetFonts(CPParseContext* contextPointer) {
  CPParseContext context = ContextOf(contextPointer);
  if (context == nullptr) return;
  for (int32_t i = 0; i < kCPMaxFonts; ++i) {
    context->characterMaps[i].Reset();
    context->fontNames[i][0] = '\0';
    context->fontComposite[i] = 0;
  }
  context->currentFont = 0;
}

void CPLoadPageFonts(CPParseContext* contextPointer) {
  CPParseContext context = ContextOf(contextPointer);
  if (context == nullptr || context->source == nullptr) return;
  CPResetFonts(contextPointer);

  CPContentSource* source = context->source;
  int32_t count = 0;
  if (source->GetFontCount(&count) != 0) return;

  unsigned char* cmap =
      static_cast<unsigned char*>(MMTrackedMalloc(kCPMaxCMapBytes, SRC_LINE_FILE));
  for (int32_t i = 0; i < count && i < kCPMaxFonts; ++i) {
    char name[kCPFontNameSize] = {};
    char encoding[kCPFontNameSize] = {};
    int nameOk = 0;
    if (source->GetFontEntry(i, name, &nameOk, encoding) != 0) continue;
    name[kCPFontNameSize - 1] = '\0';
    encoding[kCPFontNameSize - 1] = '\0';
    CUnicodeMap& map = context->characterMaps[i];
    int composite = 0;
    if (source->GetFontIsComposite(i, &composite) != 0) composite = 0;
    context->fontComposite[i] = composite != 0 ? 1 : 0;
    if (!nameOk) {
      map.Load(nullptr, 0, encoding);
      LoadDifferences(source, i, &map);
      continue;
    }
    std::memcpy(context->fontNames[i], name, sizeof name);
    int32_t length = ReadCMap(source, i, cmap);
    if (length > 0) {
      map.Load(reinterpret_cast<const char*>(cmap), length, encoding);
    } else {
      map.Load(nullptr, 0, encoding);
    }
    LoadDifferences(source, i, &map);
  }
  if (cmap != nullptr) MMTrackedFree(cmap);
}

void CPSelectFont(const char* fontName, CPParseContext* contextPointer) {
  CPParseContext context = ContextOf(contextPointer);
  if (context == nullptr) return;
  context->currentFont = 0;
  if (fontName == nullptr) return;
  for (int32_t i = 0; i < kCPMaxFonts; ++i) {
    if (std::strncmp(context->fontNames[i], fontName, kCPFontNameSize) == 0) {
      context->currentFont = i;
      return;
    }
  }
}

int CPCurrentFontHasByteCodes(CPParseContext context) {
  if (context == nullptr) return 0;
  int32_t font = context->currentFont;
  if (font < 0 || font >= kCPMaxFonts) return 0;
  return context->characterMaps[font].IsValid() && context->fontComposite[font] == 0 ? 1 : 0;
}

int32_t CPMapCodeUnits(CPParseContext context, uint16_t code, char16_t* out) {
  if (context != nullptr) {
    int32_t font = context->currentFont;
    if (font >= 0 && font < kCPMaxFonts) return context->characterMaps[font].MapUnits(code, out);
  }
  out[0] = code;
  return 1;
}

uint16_t CPMapCode(CPParseContext context, uint16_t code) {
  if (context == nullptr) return code;
  int32_t font = context->currentFont;
  if (font < 0 || font >= kCPMaxFonts) return code;
  return context->characterMaps[font].Map(code);
}
