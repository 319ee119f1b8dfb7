// Status-log writing shared by the reporters.
#pragma once

#include <initializer_list>
#include <mutex>
#include <string_view>

#include "core/types.h"

// Writes the pieces as one record, in one write at the log's end, so that no other thread's or
// process's write lands between them. Returns 0 while the log is closed. A failed write is
// reported (403), but that report itself stays out of the log, which has just failed.
ErrorNumber WriteStatusLogPieces(std::initializer_list<std::string_view> pieces);

// Taken around every write to standard error and to the status log (before the log's own
// lock); ReportsHoldForTheEnd keeps it for good.
std::recursive_mutex& ReportGate();
