// The registry's files: every change reads the root's file under an exclusive lock, changes the
// tree and replaces the file whole (temporary file, fsync, rename), so a reader never sees half
// a file and two writers never lose each other's change; a change that leaves the text as it
// is writes nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "platform/registry/registry.h"
#include "platform/sys/user_dirs.h"

namespace {

// Folds only ASCII A to Z to lower case, so bytes 0x80 and above compare by their raw value; 'Q'
// (81) becomes 'q' (113).
int LowerAscii(unsigned char ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch; }

// Turns every '/' into '\' and strips leading and trailing separators: "/Software/App/" and
// "Software\App" both become "Software\App", and a path of separators only becomes the empty root
// key.
std::string NormalisePath(const std::string& path) {
  std::string out;
  for (char ch : path) out.push_back(ch == '/' ? '\\' : ch);
  while (!out.empty() && out.back() == '\\') out.pop_back();
  while (!out.empty() && out.front() == '\\') out.erase(out.begin());
  return out;
}

std::string MachineFolder() {
  if (const char* home = std::getenv(kQuorvexHomeVariable); home != nullptr && *home != '\0') {
    return std::string(home) + "/system";
  }
  return "/etc/Kestrine/registry";
}

// Reads to end of file in 64 KiB pieces and retries reads cut short by a signal; any other read
// error gives false.
bool ReadWhole(int fd, std::string* out) {
  out->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    out->append(buffer, static_cast<size_t>(got));
  }
}

// The tree in path; an empty tree when the file is missing or does not read. *storedOut (may be
// null) gets the file's text when it was read whole and is private (mode 0600), else nothing.
RegTree LoadTree(const std::string& path, std::optional<std::string>* storedOut = nullptr) {
  RegTree tree;
  // A missing file gives the empty tree, so reading a root that was never written finds no keys
  // rather than failing.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return tree;
  // Readers need no writer's lock: rename swaps the whole file, so the descriptor opened here
  // keeps one complete version.
  flock(fd, LOCK_SH);
  std::string text;
  const bool read = ReadWhole(fd, &text);
  // Text that does not parse yields an empty tree, never a partial one.
  if (read && !RegParseTree(text, &tree)) tree = RegTree{};
  struct stat info {};
  // Only a mode-0600 file's text comes back, so a file with any other mode never matches in
  // ChangeTree and is rewritten with mode 0600.
  if (storedOut != nullptr && read && fstat(fd, &info) == 0 && (info.st_mode & 07777) == 0600) {
    *storedOut = std::move(text);
  }
  close(fd);
  return tree;
}

// write may store fewer bytes than asked, so it loops; EINTR retries, other errors give false.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t put = write(fd, text.data() + done, text.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

// Creates each prefix that ends before a '/', then the whole folder, ignoring errors such as
// EEXIST; "/a/b" makes "/a", then "/a/b".
void MakeFolders(const std::string& folder) {
  for (size_t at = 1; at <= folder.size(); ++at) {
    if (at == folder.size() || folder[at] == '/') mkdir(folder.substr(0, at).c_str(), 0700);
  }
}

// Runs change on the root's tree under the root's lock file and stores the result when change
// returns kRegOk.
int32_t ChangeTree(RegRoot root, const std::function<int32_t(RegTree*)>& change) {
  // The machine root is only ever read here.
  if (root == RegRoot::kLocalMachine) return kRegAccessDenied;
  const std::string file = RegStoreFile(root);
  const std::string folder = file.substr(0, file.rfind('/'));
  MakeFolders(folder);
  const std::string lockPath = file + ".lock";
  // The lock is a separate file that is never replaced; rename gives the data file a new inode, so
  // locking that file would not keep writers apart.
  const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lockFd < 0) return kRegAccessDenied;
  while (flock(lockFd, LOCK_EX) != 0 && errno == EINTR) {
  }
  std::optional<std::string> stored;
  // Reading only after the exclusive lock makes the tree include the previous writer's stored
  // result.
  RegTree tree = LoadTree(file, &stored);
  int32_t result = change(&tree);
  const std::string text = result == kRegOk ? RegFormatTree(tree) : std::string();
  // A change that leaves the file as it is (every program's end stores its settings, mostly
  // unchanged) is not written again: the flush to disk would be most of a short run's time.
  if (result == kRegOk && stored != text) {
    // The temporary file sits beside the target, so rename replaces it within one file system.
    const std::string temp = file + ".new";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
      result = kRegAccessDenied;
    } else {
      // open applies its mode only on create and through the umask; fchmod sets 0600 either way.
      fchmod(fd, 0600);
      // fsync comes before rename, so after a crash the name leads to the old file or the complete
      // new one.
      const bool written = WriteAll(fd, text) && fsync(fd) == 0;
      close(fd);
      // On failure the temporary file goes and the old file stays as it was.
      if (!written || rename(temp.c_str(), file.c_str()) != 0) {
        unlink(temp.c_str());
        result = kRegWriteFault;
      }
    }
  }
  // Closing the lock descriptor releases the exclusive lock.
  close(lockFd);
  return result;
}

}  // namespace

// Case-insensitive ASCII order, with the shorter name first on an equal prefix: "abc" sorts before
// "ABCD", and "Key" and "KEY" are the same map entry.
bool RegNameLess::operator()(const std::string& a, const std::string& b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int x = LowerAscii(static_cast<unsigned char>(a[i]));
    const int y = LowerAscii(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

std::string RegStoreFile(RegRoot root) {
  switch (root) {
    case RegRoot::kCurrentUser:
      return PlatformSettingsFolder() + "/registry/user.reg";
    case RegRoot::kClassesRoot:
      return PlatformSettingsFolder() + "/registry/classes.reg";
    case RegRoot::kLocalMachine:
      break;
  }
  return MachineFolder() + "/machine.reg";
}

int32_t RegCreateKey(RegRoot root, const std::string& path, RegKey* keyOut) {
  const std::string normal = NormalisePath(path);
  const int32_t result = ChangeTree(root, [&](RegTree* tree) {
    // Every parent exists too, as the system's keys do.
    for (size_t at = 0; at <= normal.size(); ++at) {
      // operator[] adds an empty value map only where none exists; for "A\B" it adds "A" at
      // position 1 and "A\B" at the end, and the empty path adds the root key "".
      if (at == normal.size() || normal[at] == '\\') tree->keys[normal.substr(0, at)];
    }
    return kRegOk;
  });
  // The key keeps the normalised path, which later calls use directly as the map key.
  if (result == kRegOk && keyOut != nullptr) *keyOut = RegKey{root, normal};
  return result;
}

int32_t RegOpenKey(RegRoot root, const std::string& path, RegKey* keyOut) {
  const std::string normal = NormalisePath(path);
  const RegTree tree = LoadTree(RegStoreFile(root));
  // The empty root path always opens, even without a file, and the lookup ignores case.
  if (!normal.empty() && tree.keys.count(normal) == 0) return kRegNotFound;
  if (keyOut != nullptr) *keyOut = RegKey{root, normal};
  return kRegOk;
}

int32_t RegQueryValue(const RegKey& key, const std::string& name, RegValue* valueOut) {
  const RegTree tree = LoadTree(RegStoreFile(key.root));
  const auto found = tree.keys.find(key.path);
  if (found == tree.keys.end()) return kRegNotFound;
  const auto value = found->second.find(name);
  if (value == found->second.end()) return kRegNotFound;
  if (valueOut != nullptr) *valueOut = value->second;
  return kRegOk;
}

int32_t RegSetValue(const RegKey& key, const std::string& name, uint32_t type, const void* data,
                    size_t size) {
  // A DWORD must be exactly 4 bytes; other types take any size.
  if (type == kRegDword && size != 4) return kRegBadData;
  const auto* bytes = static_cast<const uint8_t*>(data);
  return ChangeTree(key.root, [&](RegTree* tree) {
    RegValue value;
    value.type = type;
    if (size > 0) value.data.assign(bytes, bytes + size);
    // operator[] creates a missing key, but not its parents.
    tree->keys[key.path][name] = std::move(value);
    return kRegOk;
  });
}

int32_t RegDeleteValue(const RegKey& key, const std::string& name) {
  return ChangeTree(key.root, [&](RegTree* tree) {
    auto found = tree->keys.find(key.path);
    // With kRegNotFound, ChangeTree writes nothing.
    if (found == tree->keys.end() || found->second.erase(name) == 0) return kRegNotFound;
    return kRegOk;
  });
}

int32_t RegDeleteTree(RegRoot root, const std::string& path) {
  const std::string normal = NormalisePath(path);
  return ChangeTree(root, [&](RegTree* tree) {
    bool any = false;
    for (auto it = tree->keys.begin(); it != tree->keys.end();) {
      const std::string& key = it->first;
      // A key is below when its first normal.size() bytes match ignoring case and the next byte is
      // a separator or the end: "A\Bc" is not below "A\B". An empty path matches every key.
      const bool below =
          key.size() >= normal.size() && !RegNameLess{}(key.substr(0, normal.size()), normal) &&
          !RegNameLess{}(normal, key.substr(0, normal.size())) &&
          (key.size() == normal.size() || normal.empty() || key[normal.size()] == '\\');
      if (below) {
        it = tree->keys.erase(it);
        any = true;
      } else {
        ++it;
      }
    }
    return any ? kRegOk : kRegNotFound;
  });
}

int32_t RegEnumSubkeys(RegRoot root, const std::string& path, std::vector<std::string>* namesOut) {
  const std::string normal = NormalisePath(path);
  const RegTree tree = LoadTree(RegStoreFile(root));
  if (!normal.empty() && tree.keys.count(normal) == 0) return kRegNotFound;
  std::vector<std::string> names;
  // Child names start after the parent path and its separator; at the root they start at position
  // 0.
  const size_t skip = normal.empty() ? 0 : normal.size() + 1;
  for (const auto& [key, values] : tree.keys) {
    (void)values;
    if (key.empty() || key.size() <= skip) continue;
    if (!normal.empty()) {
      const std::string head = key.substr(0, normal.size());
      if (RegNameLess{}(head, normal) || RegNameLess{}(normal, head) || key[normal.size()] != '\\')
        continue;
    }
    const std::string rest = key.substr(skip);
    // A rest that still holds a separator is a deeper descendant and is not listed.
    if (rest.find('\\') == std::string::npos) names.push_back(rest);
  }
  if (namesOut != nullptr) *namesOut = std::move(names);
  return kRegOk;
}
