/*
 * Corpus lookups, a self-removing temporary folder, device nodes made with mknod, and whole-file
 * reads and writes, for the tests to share.
 */
#include "tests/support/fixtures.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <cstdlib>

namespace fs = std::filesystem;

namespace testsupport {

std::string CorpusPath(const std::string& name) {
  return std::string(QUORVEX_CORPUS_DIR) + "/" + name;
}

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(QUORVEX_CORPUS_DIR)) {
    // Only names ending in ".pdf" are kept, as bare file names to pass to CorpusPath.
    if (entry.path().extension() == ".pdf") files.push_back(entry.path().filename().string());
  }
  // Sorted because directory_iterator gives no fixed order.
  std::sort(files.begin(), files.end());
  return files;
}

TempDir::TempDir() {
  std::string tmpl = (fs::temp_directory_path() / "quorvex-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so it needs the string's writable buffer.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps the destructor from throwing when removal fails.
  fs::remove_all(path_, ec);
}

std::string TempDir::File(const std::string& name) const { return path_ + "/" + name; }

bool MakeCharDevice(const std::string& path, unsigned minor) {
  // Major number 1 with the caller's minor; false when mknod fails, for example without
  // permission.
  return ::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Checked after the write, so a file that would not open fails here too.
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) { return fs::exists(path); }

}  // namespace testsupport
