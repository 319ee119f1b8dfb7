// A small file-backed registry in place of the system's: keys of typed values (string, DWORD,
// binary) under three roots. Per-user and class keys live in files under the settings folder's
// "registry/" (mode 0600, replaced whole, changed under an exclusive lock); machine keys are
// read-only, from /etc/Kestrine/registry/ or $QUORVEX_HOME/system/.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class RegRoot : uint8_t { kCurrentUser, kClassesRoot, kLocalMachine };

// Value types, numbered as the system's.
enum : uint32_t { kRegSz = 1, kRegBinary = 3, kRegDword = 4 };

// Results, numbered as the system's status codes.
enum : int32_t {
  kRegOk = 0,
  kRegNotFound = 2,
  kRegAccessDenied = 5,
  kRegBadData = 13,
  kRegWriteFault = 29,
};

struct RegValue {
  uint32_t type = kRegBinary;
  std::vector<uint8_t> data;
};

// Keys and value names are compared without regard to ASCII case, as the system does.
struct RegNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

// One root's keys: path (separators '\', compared without case) to its values (names compared
// without case). A key that exists may hold no value.
struct RegTree {
  std::map<std::string, std::map<std::string, RegValue, RegNameLess>, RegNameLess> keys;
};

// An open key: its root and path. Closing is only letting it go.
struct RegKey {
  RegRoot root = RegRoot::kCurrentUser;
  std::string path;
};

// Creates the key (and its parents) when it is missing; machine keys cannot be created.
int32_t RegCreateKey(RegRoot root, const std::string& path, RegKey* keyOut);
// kRegNotFound when the key does not exist.
int32_t RegOpenKey(RegRoot root, const std::string& path, RegKey* keyOut);
int32_t RegQueryValue(const RegKey& key, const std::string& name, RegValue* valueOut);
int32_t RegSetValue(const RegKey& key, const std::string& name, uint32_t type, const void* data,
                    size_t size);
int32_t RegDeleteValue(const RegKey& key, const std::string& name);
// Deletes the key below root with every key under it.
int32_t RegDeleteTree(RegRoot root, const std::string& path);
// The names of the key's direct subkeys, in name order; kRegNotFound when the key is missing.
int32_t RegEnumSubkeys(RegRoot root, const std::string& path, std::vector<std::string>* namesOut);

// The file that holds root's keys.
std::string RegStoreFile(RegRoot root);

// The text form of a tree, and back. Parsing refuses (false) anything it does not fully
// understand; it never reads past text.
std::string RegFormatTree(const RegTree& tree);
bool RegParseTree(const std::string& text, RegTree* treeOut);
