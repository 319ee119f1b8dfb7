// Everything about documents: the record, open and close, new documents and saving.
#pragma once

#include "pdflib/document/doc_open.h"
#include "pdflib/document/doc_record.h"
#include "pdflib/document/doc_save.h"
