// The process-wide watched-folder settings and their registry value.
#include <cstring>
#include <string>
#include <vector>

#include "engine/watch/watched_folder.h"
#include "platform/registry/registry.h"
#include "platform/sys/user_dirs.h"

// The shared record that every set-up dialog reads and edits. WatchedFolderLoadSettings replaces
// it in one assignment, and only after checking the stored copy.
WatchedFolderSettings gWatchedFolderSettings{};
char gWatchedFolderCoordinateFile[kWatchedFolderTextSize] = {};
// Starts at 1. WatchedFolderLaunch takes the current value with fetch_add, so the first watcher
// window opens at cascade step 1, the next at 2, and so on.
std::atomic<int32_t> gWatchedFolderCascade{1};

namespace {

constexpr const char* kUserKey = "Software\\Kestrine";
constexpr const char* kProductKey = "Software\\Kestrine\\VORN Quorvex";
// A stored blob starts with a 12-byte header: bytes 0-3 hold `first`, bytes 4-7 hold `second`, and
// bytes 8-11 hold the tag. The payload follows the header.
constexpr size_t kBlobHeaderBytes = 12;
constexpr char kBlobTag[4] = {'s', 'L', 'E', 'Q'};

// Writes the value little-endian whatever the host byte order, so 0x01020304 becomes the bytes 04
// 03 02 01. GetI32 reverses this.
void PutI32(uint8_t* at, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t GetI32(const uint8_t* at) {
  uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<uint32_t>(at[i]) << (8 * i);
  return static_cast<int32_t>(bits);
}

// Zeroing the field first leaves every byte after the path at zero. strncpy keeps the last byte
// free for the terminator, so a longer path is cut short.
void SetDefaultFolder(char (&field)[kWatchedFolderTextSize], const std::string& root,
                      const char* leaf) {
  const std::string path = root + "/" + leaf;
  std::memset(field, 0, sizeof field);
  std::strncpy(field, path.c_str(), sizeof field - 1);
}

void Terminate(char (&field)[kWatchedFolderTextSize]) { field[sizeof field - 1] = '\0'; }

}  // namespace

// The two pointer parameters are ignored. If the user key cannot be created, the function returns
// without writing and reports nothing. For a size of 100, the blob is 112 bytes.
void RegStoreBlob(const char* valueName, const void*, const void*, int32_t first, int32_t second,
                  const void* data, int32_t size) {
  if (data == nullptr || valueName == nullptr || size < 0) return;
  std::vector<uint8_t> blob(kBlobHeaderBytes + static_cast<size_t>(size));
  PutI32(blob.data(), first);
  PutI32(blob.data() + 4, second);
  std::memcpy(blob.data() + 8, kBlobTag, 4);
  if (size > 0) std::memcpy(blob.data() + kBlobHeaderBytes, data, static_cast<size_t>(size));
  RegKey key;
  if (RegCreateKey(RegRoot::kCurrentUser, kUserKey, &key) != kRegOk) return;
  RegSetValue(key, valueName, kRegBinary, blob.data(), blob.size());
}

// dataOut is changed only when the value exists, its length is exactly 12 + size, and both numbers
// and the tag match. Callers must therefore fill in defaults before calling.
void RegLoadBlob(const char* valueName, const void*, const void*, int32_t first, int32_t second,
                 void* dataOut, int32_t size) {
  if (dataOut == nullptr || valueName == nullptr || size < 0) return;
  RegKey key;
  if (RegOpenKey(RegRoot::kCurrentUser, kUserKey, &key) != kRegOk) return;
  RegValue value;
  if (RegQueryValue(key, valueName, &value) != kRegOk) return;
  if (value.data.size() != kBlobHeaderBytes + static_cast<size_t>(size)) return;
  const uint8_t* bytes = value.data.data();
  if (GetI32(bytes) != first || GetI32(bytes + 4) != second ||
      std::memcmp(bytes + 8, kBlobTag, 4) != 0) {
    return;
  }
  std::memcpy(dataOut, bytes + kBlobHeaderBytes, static_cast<size_t>(size));
}

// Returns 0 for a missing key or value, a non-DWORD type, or a wrong length, so these cases cannot
// be told apart from a stored zero.
int32_t RegReadProductDword(const char* valueName) {
  RegKey key;
  if (valueName == nullptr || RegOpenKey(RegRoot::kLocalMachine, kProductKey, &key) != kRegOk) {
    return 0;
  }
  RegValue value;
  if (RegQueryValue(key, valueName, &value) != kRegOk || value.type != kRegDword ||
      value.data.size() != 4) {
    return 0;
  }
  return GetI32(value.data.data());
}

void WatchedFolderLoadSettings() {
  // Defaults are built in a local copy under the platform state folder. The stored record replaces
  // all of them or none, and the global is assigned only at the end.
  WatchedFolderSettings settings{};
  const std::string root = PlatformStateFolder();
  SetDefaultFolder(settings.busyFolder, root, "busy");
  SetDefaultFolder(settings.doneFolder, root, "done");
  SetDefaultFolder(settings.errorFolder, root, "error");
  SetDefaultFolder(settings.inputFolder, root, "input");
  SetDefaultFolder(settings.outputFolder, root, "output");
  settings.namingType = NamingAddSuffix;
  // A record stored with a different struct size fails the length check, and the defaults stay in
  // place.
  RegLoadBlob(kWatchedFolderValueName, nullptr, nullptr, kWatchedFolderBlobFirst,
              kWatchedFolderBlobSecond, &settings, sizeof settings);
  // A stored record is outside input: its texts must end inside their fields and its numbers
  // must be ones the engine knows.
  Terminate(settings.inputFolder);
  Terminate(settings.busyFolder);
  Terminate(settings.outputFolder);
  Terminate(settings.doneFolder);
  Terminate(settings.errorFolder);
  Terminate(settings.suffix);
  // Any value other than overwrite, including unknown numbers, falls back to adding a suffix.
  if (settings.namingType != static_cast<int32_t>(NamingOverwrite)) {
    settings.namingType = NamingAddSuffix;
  }
  if (settings.updateMode != 1) settings.updateMode = 0;
  // Placement is reset to 0 on every load, so a saved "directly into the output folder" choice
  // does not survive a reload.
  settings.placement = 0;
  gWatchedFolderSettings = settings;
}

// Stores the whole global record as the payload, byte for byte. It is read back only when its size
// and the two header numbers match.
void WatchedFolderSaveSettings() {
  RegStoreBlob(kWatchedFolderValueName, nullptr, nullptr, kWatchedFolderBlobFirst,
               kWatchedFolderBlobSecond, &gWatchedFolderSettings, sizeof gWatchedFolderSettings);
}
