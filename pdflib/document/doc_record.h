// The document record: one PDF document in memory, opened from a file or being built.
#pragma once

#include "pdflib/docstruct/page_tree_cache.h"
#include "pdflib/memory/mm.h"
#include "pdflib/object/dob_object.h"
#include "pdflib/xref/xref.h"

struct DDFunnelRec;
using DDFunnel = DDFunnelRec*;
struct DSNamedDestIndex;
struct DSOutlinePlan;
struct DobWrittenRange;
struct DobLinkNotes;

struct DobDocRec {
  SBStream stream;  // input stream of an opened document, output stream of a new one
  MMHeap objectHeap;
  MMHeap trailerHeap;
  MMHeap catalogHeap;
  MMHeap destsHeap;
  MMHeap outlinesHeap;
  MMHeap infoHeap;
  MMHeap pagesHeap;
  MMHeap threadsHeap;
  MMHeap acroFormHeap;
  MMHeap namesHeap;
  DobObject trailer;
  XRTable xref;
  DobObject* catalog;
  DDFunnel funnel;
  DobDoc funnelTarget;
  DSPageCache pageCache;
  // The named destinations walked once for a split (a source's); it points into the loaded
  // objects, so a purge and the close drop it.
  DSNamedDestIndex* namedDestIndex;
  // The outline read once for the copies of a split (a source's); it holds no loaded object.
  DSOutlinePlan* outlinePlan;
  // 1: the file was written by this library's full save; a whole save copies the objects never
  // loaded as the file holds them (DobDocKeepUnloadedAsWritten).
  int32_t unloadedAsWritten;
  // Objects written from bytes made elsewhere (DobDocSetWrittenObjects); null: none.
  DobWrittenRange* written;
  // The link annotations a new document's pages received (DobDocNoteLinkAnnot); null: not
  // noted (a document opened from a file).
  DobLinkNotes* linkNotes;
};

DobDoc DobDocAlloc();
void DobDocFreeHandle(DobDoc document);
int DobDocIsInvalid(DobDoc document);
// Reported 900 on a bad handle, and null returned.
SBStream DobDocGetStream(DobDoc document);
XRTable DobDocGetXRefTable(DobDoc document);
ErrorNumber DobDocSetStream(SBStream stream, DobDoc document);
