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

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace testsupport
