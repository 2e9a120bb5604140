// A fresh temporary directory for a test, removed with everything in it when the object goes.
// Files are never faked: tests work on real files in such a directory.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace vexa::testing {

// A whole file's bytes (empty when it cannot be read), and a file made or replaced with bytes.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}
inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class TempDir {
 public:
  TempDir() {
#ifdef _WIN32
    // A new directory of a random name in the system's temporary folder, with forward slashes
    // as the tests join names with them.
    std::random_device random;
    for (;;) {
      const std::filesystem::path path =
          std::filesystem::temp_directory_path() / ("vexa-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(path)) {
        path_ = path.generic_string();
        break;
      }
    }
#else
    char pattern[] = "/tmp/vexa-test-XXXXXX";
    path_ = mkdtemp(pattern);
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const {
    return path_;
  }
  std::string File(const std::string& name) const {
    return path_ + "/" + name;
  }
  void Write(const std::string& name, const std::string& bytes) const {
    WriteFile(File(name), bytes);
  }
  std::string Read(const std::string& name) const {
    return ReadFile(File(name));
  }
  bool Exists(const std::string& name) const {
    return std::filesystem::exists(File(name));
  }

 private:
  std::string path_;
};

}  // namespace vexa::testing
