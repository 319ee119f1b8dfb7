// The funnel: which source objects were already copied into the current destination document,
// and which object numbers their copies received, so shared resources are copied once.
#pragma once

#include "core/types.h"
#include "pdflib/object/dob_object.h"

struct DDFunnelRec;
using DDFunnel = DDFunnelRec*;

// Creates the source's funnel bound to the destination; 903 when the source already has one.
ErrorNumber DobDocConnectFunnel(DobDoc source, DobDoc destination);
// Frees the source's funnel (if any) and clears funnel and funnelTarget.
ErrorNumber DobDocDisconnectFunnel(DobDoc source, DobDoc destination);
// Destination number of a source object number, 0 when it was not copied through the funnel.
ErrorNumber DobDocFindInFunnel(DobDoc source, DobDoc destination, uint32_t sourceNumber,
                               uint32_t* destinationNumberOut);
ErrorNumber DobDocAddToFunnel(DobDoc source, DobDoc destination, uint32_t sourceNumber,
                              uint32_t destinationNumber);

// Frees a funnel's storage without touching any document (used when a document record is
// freed). A null funnel is a no-op.
ErrorNumber DDFreeFunnel(DDFunnel funnel);
