// Finding and opening the graphical back end's module. Nothing here includes Qt: a program maps
// the Qt libraries only through the module, and only once it is about to show a window.
#include "platform/ui/ui_qt_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/sys/program_files.h"

namespace {

bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string Normal(const std::string& path) {
  return std::filesystem::path(path).lexically_normal().string();
}

const UIQtModuleTable* Open(std::string* failure) {
  // Beside the program (a program copied with its module), then the installed tree's folder.
  const std::string programFolder = PlatformProgramFolder();
  const std::string path =
      PlatformFindProgramFile(programFolder, {".", kInstalledModuleFolder}, kUIQtModuleFile);
  if (!Exists(path)) {
    const std::string installed =
        PlatformFindProgramFile(programFolder, {kInstalledModuleFolder}, kUIQtModuleFile);
    *failure = std::string("the graphical back end ") + kUIQtModuleFile +
               " is missing: it is neither in " + Normal(programFolder) + " nor in " +
               Normal(std::filesystem::path(installed).parent_path().string());
    return nullptr;
  }
  void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* reason = ::dlerror();
    *failure = "the graphical back end cannot be loaded: " +
               std::string(reason != nullptr ? reason : Normal(path));
    return nullptr;
  }
  using Entry = const UIQtModuleTable* (*)();
  auto entry = reinterpret_cast<Entry>(::dlsym(module, kUIQtModuleEntry));
  const UIQtModuleTable* table = entry != nullptr ? entry() : nullptr;
  if (table == nullptr || table->version != kUIQtModuleVersion || table->run == nullptr ||
      table->runBeside == nullptr) {
    // Left loaded: unloading a library that may have started threads of its own is not safe.
    *failure = Normal(path) + " is not the graphical back end of this program";
    return nullptr;
  }
  return table;
}

}  // namespace

bool UIQtDisplayAvailable() {
  // Platforms that need no display server; any other needs an X or Wayland display.
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform != nullptr) {
    const std::string name(platform);
    for (const char* headless : {"offscreen", "minimal", "vnc", "linuxfb", "eglfs"}) {
      if (name.rfind(headless, 0) == 0) return true;
    }
  }
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

const UIQtModuleTable* UIQtModuleLoad(std::string* why) {
  static std::mutex lock;
  static bool tried = false;
  static const UIQtModuleTable* table = nullptr;
  static std::string failure;
  std::lock_guard<std::mutex> guard(lock);
  if (!tried) {
    tried = true;
    table = Open(&failure);
  }
  if (table == nullptr && why != nullptr) *why = failure;
  return table;
}
