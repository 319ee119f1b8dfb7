// The content interpreter's source over the viewer's object layer: the page's contents, fonts
// and form XObjects read through "Cos", the decoded stream data handed over by the viewer. The
// library's own interpreter (CPParseSource) runs on it, so the viewer shows the engine's text.
#pragma once

#include "apps/viewer-plugin/plugin_state.h"
#include "pdflib/content/cp_context.h"
#include "pdflib/content/cp_source.h"

// A source over a page of the viewer (which must stay acquired while the source lives).
CPContentSource* NewViewerPageSource(VwPage page);

// Parses a page of the viewer into *contextOut (null on failure).
ErrorNumber CPParseViewerPage(VwDoc document, VwPage page, CPParseContext* contextOut);

// Shows an error the viewer raised (code 0: the current one) unless the person silenced that
// line and code with "don't warn".
void ReportViewerError(const char* source, int32_t line, int32_t code);
// Forgets the silenced pairs (tests).
void ReportViewerErrorReset();
