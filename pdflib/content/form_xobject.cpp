// Form XObjects: Do interprets a form's contents in a context of its own that borrows the page
// context's heap and item array, so the form's text items join the page's.
#include "pdflib/content/form_xobject.h"

#include "pdflib/content/cp_context.h"
#include "core/error_numbers.h"
#include "pdflib/util/trace_log.h"

namespace {

// The nesting mark of the page being interpreted: a form's context points at its page's mark.
int32_t* NestingMark(CPParseContext context) {
  return context->formNesting != nullptr ? context->formNesting : &context->formNestingMark;
}

// Raised while a Do is in progress; lowered on every way out.
class NestingGuard {
 public:
  explicit NestingGuard(int32_t* mark) : mark_(mark) { ++*mark_; }
  ~NestingGuard() { --*mark_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int32_t* mark_;
};

// A form context never frees what it borrowed from its page's context. The page context goes on
// cutting from the chunk the form left.
void DestroyFormContext(CPParseContext form, CPParseContext page) {
  page->chunk = form->chunk;
  page->chunkUsed = form->chunkUsed;
  page->chunkSize = form->chunkSize;
  page->chunkZeroed = form->chunkZeroed;
  form->heap = nullptr;
  form->chunk = nullptr;
  form->markingObjects = nullptr;
  CPDestroyParseContext(form);
}

}  // namespace

int CPDoXObject(CPParseContext context) {
  if (context == nullptr) return 0;
  uintptr_t value = 0;
  int32_t kind = kCPTokenEmpty;
  if (!CPPopToken(&value, &kind, context)) return 0;
  if (kind != kCPTokenName || value == 0) return 0;

  int32_t* mark = NestingMark(context);
  // Forms are followed one level deep: a Do inside a form is ignored.
  if (*mark > 0) return 1;
  NestingGuard guard(mark);

  if (context->source == nullptr) return 0;
  const char* name = reinterpret_cast<const char*>(value);
  CPXObjectLookup lookup = kCPXObjectBad;
  CPContentSource* formSource = nullptr;
  FixedMatrix formMatrix;
  SetIdentityMatrix(&formMatrix);
  ErrorNumber err = context->source->FindXObject(name, &lookup, &formSource, &formMatrix);
  if (err != 0 || lookup == kCPXObjectBad) {
    if (formSource != nullptr) CPDeleteSource(formSource);
    return 0;
  }
  if (lookup != kCPXObjectForm || formSource == nullptr) {
    if (formSource != nullptr) CPDeleteSource(formSource);
    return 1;
  }
  // What goes wrong inside the form is reported there and does not end the page.
  CPParseFormXObject(context, formSource, &formMatrix);
  return 1;
}

ErrorNumber CPParseFormXObject(CPParseContext pageContext, CPContentSource* formSource,
                               const FixedMatrix* formMatrix) {
  if (pageContext == nullptr || formSource == nullptr) {
    if (formSource != nullptr) CPDeleteSource(formSource);
    return kErrNullParameter;
  }
  CPParseContext form = CPNewParseContext();
  if (form == nullptr) {
    CPDeleteSource(formSource);
    return kErrNoMemSmall;
  }
  form->document = pageContext->document;
  form->page = nullptr;
  form->heap = pageContext->heap;
  form->markingObjects = pageContext->markingObjects;
  form->borrowsHeapAndItems = 1;
  form->heapBytes = pageContext->heapBytes != nullptr ? pageContext->heapBytes
                                                     : &pageContext->heapBytesOwn;
  form->formNesting = NestingMark(pageContext);
  form->chunk = pageContext->chunk;
  form->chunkUsed = pageContext->chunkUsed;
  form->chunkSize = pageContext->chunkSize;
  form->chunkZeroed = pageContext->chunkZeroed;
  form->source = formSource;

  LogWriteString("About to FillBufferFromContentsStream in XObj\r\n");
  ErrorNumber err = CPOpenContents(form);
  if (err == 0) {
    LogWriteString("Done FillBufferFromContentsStream\r\n");
    int32_t rotation = 0;
    DSRect mediaBox{0, 0, 0, 0};
    if (pageContext->source != nullptr) {
      pageContext->source->GetPageGeometry(&rotation, &mediaBox);
    }
    FixedMatrix matrix;
    SetIdentityMatrix(&matrix);
    if (formMatrix != nullptr) matrix = *formMatrix;
    FixedMatrix initial;
    ConcatFixedMatrix(&matrix, &pageContext->currentState.ctm, &initial);
    err = CPInterpretContents(form, rotation, &mediaBox, &initial);
  }
  if (err != 0) CPLogTokenStack(form);
  DestroyFormContext(form, pageContext);
  return err;
}
