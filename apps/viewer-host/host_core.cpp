// The core table (atoms, tables by name and version, callbacks, frames), notifications and the
// plug-in loader.
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "apps/viewer-host/host_adm.h"
#include "apps/viewer-host/host_internal.h"
#include "platform/sys/program_files.h"

namespace {

// Two-way mapping between texts and atom numbers: an atom is an index into texts, and ids maps a
// text back to that index.
struct AtomTable {
  std::map<std::string, VwAtom> ids;
  std::vector<std::string> texts{""};  // atom 0 is the empty text
};
// A function-local static, so the table exists on first use by any caller, whatever order statics
// are set up in.
AtomTable& Atoms() {
  static AtomTable table;
  return table;
}

// Holds the last code set by VHRaise or caught by CoreRunFrame; CoreErrorCode reads it back.
int32_t gLastError = 0;

VwAtom CoreAtomFromString(const char* text) { return VHAtom(text); }
const char* CoreStringFromAtom(VwAtom atom) { return VHAtomText(atom); }

// Tables offered: name -> versions; the default offers every table from 0x50001 down.
struct Offer {
  const void* table;
  std::vector<uint32_t> versions;
};
std::map<std::string, Offer>& Offers();

const VwEmptyTable kEmpty{sizeof(VwEmptyTable)};

// Each name is offered at all seven versions; the seven editing and structure names share kEmpty,
// which carries nothing but its own size.
std::map<std::string, Offer> DefaultOffers() {
  const std::vector<uint32_t> all{0x20001, 0x20002, 0x20003, 0x40000, 0x40005, 0x50000, 0x50001};
  std::map<std::string, Offer> offers;
  offers["AcroSupport"] = {VHSupportTable(), all};
  offers["Cos"] = {VHCosTable(), all};
  offers["PDModel"] = {VHModelTable(), all};
  offers["AcroView"] = {VHViewTable(), all};
  offers["Win"] = {VHWinTable(), all};
  offers["AcroViewSweetPea"] = {VHSweetPeaTable(), all};
  offers["ASExtra"] = {VHExtraTable(), all};
  for (const char* name : {"PDFEditWrite", "PDFEditRead", "PDSysFont", "PagePDEContent",
                           "PDSWrite", "PDSRead", "PDMetadata"}) {
    offers[name] = {&kEmpty, all};
  }
  return offers;
}

// Built from the defaults on first call; VHOfferTable changes single entries and VHResetOffers
// replaces the whole map.
std::map<std::string, Offer>& Offers() {
  static std::map<std::string, Offer> offers = DefaultOffers();
  return offers;
}

// The version must match one in the list exactly. For example, "Cos" at 0x40005 yields the table
// and at 0x40004 yields null; a name that is not offered also yields null.
const void* CoreGetTable(VwAtom name, uint32_t version) {
  auto found = Offers().find(VHAtomText(name));
  if (found == Offers().end()) return nullptr;
  const auto& versions = found->second.versions;
  if (std::find(versions.begin(), versions.end(), version) == versions.end()) return nullptr;
  return found->second.table;
}

// The callback is the procedure pointer itself, so calling a callback calls the procedure
// directly; the extension id plays no part.
VwCallback CoreCreateCallback(uint32_t /*extensionId*/, void* procedure) { return procedure; }

// Runs the body and returns 0 on success. A VwException's code is both recorded and returned, and
// bad_alloc becomes code 2. Any other exception passes on to the caller.
int32_t CoreRunFrame(void (*body)(void*), void* data) {
  try {
    body(data);
    return 0;
  } catch (const VwException& e) {
    gLastError = e.code;
    return e.code;
  } catch (const std::bad_alloc&) {
    gLastError = 2;
    return 2;
  }
}

int32_t CoreErrorCode() { return gLastError; }
[[noreturn]] void CoreRaise(int32_t code) { VHRaise(code); }

// The initialiser order must follow the field order of VwCoreTable, with the table's size first.
const VwCoreTable kCore{sizeof(VwCoreTable), CoreAtomFromString, CoreStringFromAtom, CoreGetTable,
                        CoreCreateCallback, CoreRunFrame, CoreErrorCode, CoreRaise};

// One registration. Registering the same four values twice keeps two entries, so the procedure is
// called twice.
struct Registration {
  int32_t selector;
  uint32_t extensionId;
  VwCallback proc;
  void* data;
};
std::vector<Registration>& Registrations() {
  static std::vector<Registration> list;
  return list;
}

// Each handshake takes the next id, starting at 1, and the id is used up even if later steps of
// that load fail.
uint32_t gNextExtensionId = 1;

}  // namespace

// The code is recorded before the throw, so CoreErrorCode reports it even when the exception is
// caught outside CoreRunFrame.
[[noreturn]] void VHRaise(int32_t code) {
  gLastError = code;
  throw VwException{code};
}

// A null text counts as empty. A text seen before returns its atom; a new text gets the next
// index, so with texts holding only "" the first new text, such as "Cos", becomes atom 1.
VwAtom VHAtom(const char* text) {
  AtomTable& table = Atoms();
  const std::string key = text != nullptr ? text : "";
  auto found = table.ids.find(key);
  if (found != table.ids.end()) return found->second;
  const auto atom = static_cast<VwAtom>(table.texts.size());
  table.texts.push_back(key);
  table.ids.emplace(key, atom);
  return atom;
}

const char* VHAtomText(VwAtom atom) {
  AtomTable& table = Atoms();
  // An atom out of range gives an empty text instead of failing.
  return atom < table.texts.size() ? table.texts[atom].c_str() : "";
}

const VwCoreTable* VHCoreTable() { return &kCore; }

// Only names in the defaults can be changed, and the table pointer always comes from the defaults.
// Unknown names are ignored. For example, offering "Cos" as {0x20001} makes a 0x50001 request for
// it return null.
void VHOfferTable(const char* name, std::vector<uint32_t> versions) {
  auto defaults = DefaultOffers();
  auto found = defaults.find(name);
  if (found == defaults.end()) return;
  Offers()[name] = Offer{found->second.table, std::move(versions)};
}

void VHResetOffers() { Offers() = DefaultOffers(); }

// Notifications.
void VHRegisterNotification(int32_t selector, uint32_t extensionId, VwCallback proc, void* data) {
  // Appended, so delivery follows registration order.
  Registrations().push_back(Registration{selector, extensionId, proc, data});
}

// Removes every entry whose four fields all match; if none matches, nothing happens.
void VHUnregisterNotification(int32_t selector, uint32_t extensionId, VwCallback proc,
                              void* data) {
  auto& list = Registrations();
  list.erase(std::remove_if(list.begin(), list.end(),
                            [&](const Registration& r) {
                              return r.selector == selector && r.extensionId == extensionId &&
                                     r.proc == proc && r.data == data;
                            }),
             list.end());
}

void VHNotifyDoc(int32_t selector, VwDocView view) {
  // Iterates over a copy, so a procedure that registers or unregisters during delivery does not
  // disturb the loop; registrations added during delivery are not called this time.
  const auto list = Registrations();
  for (const Registration& r : list) {
    if (r.selector != selector) continue;
    VHGuard("notification", [&] {
      reinterpret_cast<VwDocNotifyProc>(r.proc)(view, r.data);
      return 0;
    });
  }
}

// Works the same way as VHNotifyDoc, but for page-view procedures.
void VHNotifyPageView(int32_t selector, VwPageView view) {
  const auto list = Registrations();
  for (const Registration& r : list) {
    if (r.selector != selector) continue;
    VHGuard("notification", [&] {
      reinterpret_cast<VwPageViewNotifyProc>(r.proc)(view, r.data);
      return 0;
    });
  }
}

void VHForgetRegistrations() { Registrations().clear(); }

int32_t VHRegistrationCount(int32_t selector) {
  return static_cast<int32_t>(std::count_if(Registrations().begin(), Registrations().end(),
                                            [&](const Registration& r) {
                                              return r.selector == selector;
                                            }));
}

// The loader.
namespace {

// A text shorter than the ending is never a match; for example, "a.api" matches ".api" but ".ap"
// does not.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Calls a procedure of the plug-in's extension record in an outermost frame.
bool CallBool(VwCallback proc, const char* what) {
  // A procedure the plug-in left null counts as failure, so that step fails the load.
  if (proc == nullptr) return false;
  return VHGuard(what, [&] { return reinterpret_cast<VwBoolProc>(proc)() != 0; });
}

// Steps run in order: open, PlugInMain, handshake, set-up, export, import and register, then init.
// The first failure is recorded and later steps are skipped. The module is closed only when
// PlugInMain is missing.
VHPlugInResult LoadOne(const std::string& path) {
  VHPlugInResult result{path, false, {}};
  // RTLD_NOW resolves every symbol now, so unresolved ones fail here rather than mid-call;
  // RTLD_LOCAL keeps this plug-in's symbols out of the lookups of later plug-ins.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    result.failure = std::string("cannot load: ") + (why != nullptr ? why : "");
    return result;
  }
  auto entry = reinterpret_cast<VwPlugInMain>(dlsym(module, "PlugInMain"));
  if (entry == nullptr) {
    result.failure = "no PlugInMain";
    dlclose(module);
    return result;
  }
  // The two words: the first unused, the second the module's handle.
  void* const words[2] = {nullptr, module};
  uint32_t version = 0;
  VwHandshakeProc handshake = nullptr;
  const bool entered = VHGuard("PlugInMain", [&] {
    return entry(0x50001, &version, &handshake, words) != 0;
  });
  // The load goes on only if PlugInMain returned nonzero, supplied a handshake procedure and
  // reported exactly kVwHandshakeVersion.
  if (!entered || handshake == nullptr || version != kVwHandshakeVersion) {
    result.failure = "refused the viewer's version";
    return result;  // kept loaded: code of it may still be referenced by an alert
  }
  // The plug-in gets the core table through this record and must fill in setupExtension.
  VwHandshake record{kVwHandshakeVersion, gNextExtensionId++, VHCoreTable(), nullptr};
  const bool shaken = VHGuard("handshake", [&] { return handshake(version, &record) != 0; });
  if (!shaken || record.setupExtension == nullptr) {
    result.failure = "handshake failed";
    return result;
  }
  // Zero-initialised, so any procedure the set-up leaves unset stays null and CallBool fails that
  // step.
  VwExtension extension{};
  const bool set = VHGuard("set-up", [&] {
    return reinterpret_cast<VwSetupProc>(record.setupExtension)(kVwHandshakeVersion, &extension) !=
           0;
  });
  if (!set) {
    result.failure = "set-up failed";
    return result;
  }
  // Short-circuit evaluation: import and register runs only if export succeeded.
  if (!CallBool(extension.exportTables, "export") ||
      !CallBool(extension.importAndRegister, "import and register")) {
    result.failure = "registration failed";
    return result;
  }
  if (!CallBool(extension.init, "initialisation")) {
    result.failure = "initialisation failed";
    return result;
  }
  result.loaded = true;
  return result;
}

}  // namespace

// VHInit runs first. A folder that cannot be opened gives an empty result. Only ".api" names are
// loaded, sorted by byte order, so load order and extension ids are the same from run to run;
// there is one result per file.
std::vector<VHPlugInResult> VHLoadPlugIns(const std::string& folder) {
  VHInit();
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      if (EndsWith(name, ".api")) names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  std::vector<VHPlugInResult> results;
  for (const std::string& name : names) results.push_back(LoadOne(folder + "/" + name));
  return results;
}

std::string VHDefaultPlugInFolder() {
  // "plug_ins" beside the program (the build tree), else the installed tree's plug-in folder:
  // the first that exists (a folder name with an empty file name).
  std::string folder = PlatformFindProgramFile(PlatformProgramFolder(),
                                               {"plug_ins", kInstalledPlugInFolder}, "");
  folder.pop_back();  // the '/' before the empty name
  return folder;
}
