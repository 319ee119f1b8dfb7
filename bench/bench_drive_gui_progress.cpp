// Driver of the progress-dialog benchmark: one split into single pages as the windowed program
// runs it (start returns at once, the widgets' thread serves the worker's dialog), with the
// progress dialog shown on the graphical back end ("shown", offscreen without a display) or
// silent ("silent"). Exits 0 when every page became a fragment.
//
// usage: bench_drive_gui_progress INPUT.pdf OUTPUT-FOLDER shown|silent
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/bench_support.h"
#include "engine/job/split_job_table.h"
#include "engine/split/split_pages.h"
#include "engine/worker/job_progress.h"
#include "pdflib/errors/report.h"
#include "platform/sys/thread.h"
#include "platform/ui/ui_backend.h"

#ifdef QUORVEX_HAVE_QT
#include "platform/ui/qt/qt_backend.h"
#endif

namespace {

bool AnyJobRunning() {
  for (int32_t i = 0; i < SplitJobTableCount(); ++i) {
    if (SplitJob* job = SplitJobTableGet(i); job != nullptr && job->finished.load() == 0) {
      return true;
    }
  }
  return false;
}

int Split(const char* input, const char* folder, bool shown) {
  UIRegisterDialogTemplate(nullptr, JobProgressDialogTemplate());
  gSilentMode = shown ? 0 : 1;
  const std::string prefix = std::string(folder) + "/page.pdf";
  if (SplitIntoPagesStart(nullptr, nullptr, prefix.c_str(), input, 0, 1, 1, 1, 0, 0) != 0) {
    return 1;
  }
  UICurrentBackend()->WaitServing([] { return !AnyJobRunning(); }, kPlatformWaitForever);
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files += entry.is_regular_file() ? 1 : 0;
  }
  return files > 0 && gFirstErrorCode.load() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[3], "shown") != 0 && std::strcmp(argv[3], "silent") != 0)) {
    std::fprintf(stderr, "usage: %s INPUT.pdf OUTPUT-FOLDER shown|silent\n", argv[0]);
    return 2;
  }
  bench::InitLibrary();
  const bool shown = std::strcmp(argv[3], "shown") == 0;
#ifdef QUORVEX_HAVE_QT
  if (!UIQtDisplayAvailable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int qtArgc = 1;
  return UIQtRun(qtArgc, argv, [&] { return Split(argv[1], argv[2], shown); });
#else
  if (shown) {
    std::fprintf(stderr, "built without a graphical back end\n");
    return 2;
  }
  return Split(argv[1], argv[2], false);
#endif
}
