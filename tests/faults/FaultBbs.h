// What the fault tests share: a copy of the demo BBS run on a fixed day, a small disk of its
// own that can be filled to the last page, and the files' state before and after a run, so a test
// can tell whole files from half-written ones.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e/BbsDir.h"

namespace vexa::testing {

// A tmpfs of the given size (and, when given, number of files) mounted on a fresh temporary
// directory, unmounted at the end.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& size, int files = 0) {
    std::string options = "size=" + size;
    if (files > 0) options += ",nr_inodes=" + std::to_string(files);
    if (mount("tmpfs", top_.path().c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_ = std::string("cannot mount a tmpfs here: ") + strerror(errno);
    }
  }
  ~SmallDisk() {
    if (mounted_) umount2(top_.path().c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& path() const { return top_.path(); }

  // Makes empty files until the disk takes no more.
  void UseUpFiles() {
    for (int i = 0; i < 100000; ++i) {
      const std::string name = path() + "/EMPTY." + std::to_string(i);
      const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) return;
      close(fd);
    }
    ADD_FAILURE() << "the disk never ran out of files";
  }

  // Fills the disk with one-page files until not one more page fits, then frees `pagesLeft`
  // pages again; a one-page write on tmpfs either fits whole or not at all.
  void Fill(int pagesLeft) {
    const std::string page(4096, 'f');
    std::vector<std::string> fillers;
    for (int i = 0;; ++i) {
      const std::string name = path() + "/FILLER." + std::to_string(i);
      const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(fd, 0) << name;
      const ssize_t n = write(fd, page.data(), page.size());
      close(fd);
      if (n != static_cast<ssize_t>(page.size())) {
        unlink(name.c_str());
        break;
      }
      fillers.push_back(name);
      ASSERT_LT(i, 100000) << "the disk never filled";
    }
    for (int i = 0; i < pagesLeft && !fillers.empty(); ++i) {
      unlink(fillers.back().c_str());
      fillers.pop_back();
    }
  }

 private:
  TempDir top_;
  bool mounted_ = false;
  std::string why_;
};

// Every regular file under a directory, by path relative to it, with its bytes.
inline std::map<std::string, std::string> FilesUnder(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    files[std::filesystem::relative(entry.path(), dir).string()] = content.str();
  }
  return files;
}

// The demo BBS copied into a directory (made when missing), and vexa run on it at 18:50 on
// Wednesday 23 December 2026, in UTC, with the BBS as current directory.
struct FaultBbs : BbsDir {
  explicit FaultBbs(std::string where) : BbsDir(std::move(where)) {
    CopyDemo();
    FixDay("2026-12-23 18:50:00");
  }
};

// The names of temporary files ("<name>.tmp.<random>.<pid>") anywhere under a directory.
inline std::vector<std::string> TemporaryFilesUnder(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp.") != std::string::npos) names.push_back(name);
  }
  return names;
}

}  // namespace vexa::testing
