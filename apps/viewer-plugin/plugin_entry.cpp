// The plug-in's entry, handshake and extension record.
#include <cstring>
#include <iterator>
#include <type_traits>

#include "apps/viewer-plugin/adm_wrappers.h"
#include "apps/viewer-plugin/plugin_state.h"
#include "engine/version/module_version.h"
#include "pdflib/memory/mm.h"

// Filled by the handshake and by PlugInMain; nothing that reads them may run before
// PlugInHandshake has returned 1.
uint32_t gExtensionID = 0;
const VwCoreTable* gCoreTable = nullptr;
void* gModuleInstance = nullptr;
const VwSupportTable* gSupport = nullptr;
const VwCosTable* gCos = nullptr;
const VwModelTable* gModel = nullptr;
const VwViewTable* gView = nullptr;
const VwWinTable* gWin = nullptr;

namespace {

// Ordered from lowest to highest, because the handshake walks this list from its end and stops at
// the first entry below a slot's lowest version.
constexpr uint32_t kVersions[] = {0x20001, 0x20002, 0x20003, 0x40000, 0x40005, 0x50000, 0x50001};

// One table the plug-in asks the viewer for. The lowest version it accepts is fixed; table and
// version are filled by the handshake. A missing table whose needed is true makes the handshake
// fail.
struct TableSlot {
  const char* name;
  uint32_t lowest;
  bool needed;
  const void* table;
  uint32_t version;
};

TableSlot gTables[] = {
    {"AcroSupport", 0x50000, true, nullptr, 0},     {"Cos", 0x50000, true, nullptr, 0},
    {"PDModel", 0x50000, true, nullptr, 0},         {"PDFEditWrite", 0x50000, true, nullptr, 0},
    {"PDFEditRead", 0x50000, true, nullptr, 0},     {"PDSysFont", 0x40000, true, nullptr, 0},
    {"PagePDEContent", 0x40000, true, nullptr, 0},  {"AcroView", 0x50000, true, nullptr, 0},
    {"PDSWrite", 0x50000, true, nullptr, 0},        {"PDSRead", 0x50000, true, nullptr, 0},
    {"Win", 0x50000, true, nullptr, 0},             {"ASExtra", 0x50000, false, nullptr, 0},
    {"AcroViewSweetPea", 0x50000, false, nullptr, 0}, {"PDMetadata", 0x50000, false, nullptr, 0},
};

// Gives the table of the first slot with this name, or nullptr when the name is not listed or the
// table was not obtained.
const void* TableNamed(const char* name) {
  for (const TableSlot& slot : gTables) {
    if (std::strcmp(slot.name, name) == 0) return slot.table;
  }
  return nullptr;
}

VwBool PlugInExportTables() { return 1; }

// Uses gView, so it relies on the handshake having filled it.
VwBool PlugInImportAndRegister() {
  gView->Register(kVwNotifyPageViewDrawn, gExtensionID,
                  MakeCallback(reinterpret_cast<void*>(&PageViewDrawn)), nullptr);
  gView->Register(kVwNotifyDocWillClose, gExtensionID,
                  MakeCallback(reinterpret_cast<void*>(&DocumentClosing)), nullptr);
  return 1;
}

// A failure to build the menus makes the whole init fail; the toolbar, the tool and the resources
// are not set up then.
VwBool PlugInInit() {
  if (!PlugInBuildMenus()) return 0;
  PlugInBuildToolbar();
  RectangleToolRegister();
  MMLeakInit();
  PlugInRegisterLibraryResources();
  return 1;
}

VwBool PlugInUnload() { return 1; }

// Accepts only the handshake version the plug-in knows and a non-null record.
VwBool PlugInSetupExtension(uint32_t version, VwExtension* record) {
  if (version != kVwHandshakeVersion || record == nullptr) return 0;
  record->nameAtom = static_cast<uint16_t>(Atom("ZNKT_Coordinator"));
  record->exportTables = MakeCallback(reinterpret_cast<void*>(&PlugInExportTables));
  record->importAndRegister = MakeCallback(reinterpret_cast<void*>(&PlugInImportAndRegister));
  record->init = MakeCallback(reinterpret_cast<void*>(&PlugInInit));
  record->unload = MakeCallback(reinterpret_cast<void*>(&PlugInUnload));
  return 1;
}

// Each slot is reset, then tried from the newest version downward. For PDSysFont, whose lowest is
// 0x40000, that is 0x50001, 0x50000, 0x40005 and 0x40000, and never 0x20003. The first version the
// viewer answers is kept. A needed slot with no table ends the handshake with 0, and the slots
// already filled stay as they are.
VwBool PlugInHandshake(uint32_t version, VwHandshake* record) {
  if (record == nullptr || version != kVwHandshakeVersion ||
      record->version != kVwHandshakeVersion || record->core == nullptr) {
    return 0;
  }
  gExtensionID = record->extensionId;
  gCoreTable = record->core;
  for (TableSlot& slot : gTables) {
    slot.table = nullptr;
    slot.version = 0;
    const VwAtom name = gCoreTable->AtomFromString(slot.name);
    for (int i = static_cast<int>(std::size(kVersions)) - 1; i >= 0 && kVersions[i] >= slot.lowest;
         --i) {
      const void* table = gCoreTable->GetTable(name, kVersions[i]);
      if (table != nullptr) {
        slot.table = table;
        slot.version = kVersions[i];
        break;
      }
    }
    if (slot.table == nullptr && slot.needed) return 0;
  }
  gSupport = static_cast<const VwSupportTable*>(TableNamed("AcroSupport"));
  gCos = static_cast<const VwCosTable*>(TableNamed("Cos"));
  gModel = static_cast<const VwModelTable*>(TableNamed("PDModel"));
  gView = static_cast<const VwViewTable*>(TableNamed("AcroView"));
  gWin = static_cast<const VwWinTable*>(TableNamed("Win"));
  // The five tables above come from needed slots, so after the loop they are non-null.
  AdmSetViewer(gView, gWin);
  // Without a dialog manager the plug-in still loads; its dialogs are then not made.
  AdmSetPlugIn(static_cast<const VwSweetPeaTable*>(TableNamed("AcroViewSweetPea")),
               static_cast<const VwExtraTable*>(TableNamed("ASExtra")), gModuleInstance);
  record->setupExtension = MakeCallback(reinterpret_cast<void*>(&PlugInSetupExtension));
  return 1;
}

}  // namespace

// Reads gCoreTable, so it works only once the handshake has stored it.
VwCallback MakeCallback(void* procedure) {
  return gCoreTable->CreateCallback(gExtensionID, procedure);
}

VwAtom Atom(const char* text) { return gCoreTable->AtomFromString(text); }

// The only export.
extern "C" __attribute__((visibility("default"))) VwBool PlugInMain(
    uint32_t viewerVersion, uint32_t* versionOut, VwHandshakeProc* handshakeOut,
    void* const* words) {
  // The module handle is the second word the viewer passes; it is later used to register the
  // dialog templates and resources.
  if (words != nullptr) gModuleInstance = words[1];
  ModuleVersionSetFromBuild();  // the about box shows the plug-in's own version
  if (versionOut != nullptr) {
    *versionOut = viewerVersion < kVwHandshakeVersion ? viewerVersion : kVwHandshakeVersion;
  }
  if (handshakeOut != nullptr) *handshakeOut = &PlugInHandshake;
  return 1;
}
