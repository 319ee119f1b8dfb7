// Helpers shared by the tests: temporary folders, file contents, the shared sample PDFs.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Path of a sample PDF of the shared corpus.
std::string CorpusPath(const std::string& name);
// Every *.pdf of the shared corpus, sorted by name.
std::vector<std::string> CorpusFiles();

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string File(const std::string& name) const;

 private:
  std::string path_;
};

// A character device of the test's own, made in a folder of its own (mknod): tests never write
// to the machine's /dev nodes, which a run as root could replace. The numbers are the memory
// devices': kNullDevice takes every write, kFullDevice fails each with "No space left on
// device". False where no device node can be made here (the caller skips).
inline constexpr unsigned kNullDevice = 3;
inline constexpr unsigned kFullDevice = 7;
bool MakeCharDevice(const std::string& path, unsigned minor);

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace testsupport
