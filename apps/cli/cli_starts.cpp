/*
 * Holds one process-wide table of start functions, first filled from the engine's own;
 * CliSetStarts swaps in another and returns the one it replaced, and CliStarts reads whichever is
 * current.
 */
#include "apps/cli/cli_starts.h"

#include "apps/cli/cli_engine_calls.h"
#include "engine/job/split_job.h"
#include "engine/split/control_file.h"
#include "engine/split/page_range.h"
#include "engine/split/split_pages.h"
#include "engine/watch/watched_folder.h"

namespace {

// A function-local static, so the table is built on first use.
CliStartTable& Current() {
  static CliStartTable table = CliEngineStarts();
  return table;
}

}  // namespace

CliStartTable CliEngineStarts() {
  return CliStartTable{&SplitByBookmarkStart,       &TextExtractionRangeStart,
                       &TextExtractionStart,        &SplitByCoordinateFileStart,
                       &SplitByControlFileStart,    &WatchedFolderStart,
                       &ExtractPageRangeStart,      &DebugParsePageStart,
                       &SplitIntoPagesStart,        &SplitJobSetBatchMode};
}

CliStartTable CliSetStarts(const CliStartTable& table) {
  const CliStartTable old = Current();
  Current() = table;
  return old;
}

const CliStartTable& CliStarts() { return Current(); }
