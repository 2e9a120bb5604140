// A BBS directory for runs of the built vexa: empty, with the files a test writes, or a copy of
// the demo BBS; runs with GTPATH naming it and it as the current directory, on a fixed day when
// the test asks for one. Tests of one kind derive their own fixture from it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FakeTime.h"
#include "RunVexa.h"
#include "TempDir.h"
#include "VexaProcess.h"

namespace vexa::testing {

class BbsDir {
 public:
  // In a fresh temporary directory, removed with the object.
  BbsDir() : top_(std::make_unique<TempDir>()), dir_(top_->path()) {}
  // In a directory of this name inside a fresh temporary one, removed with the object: for a test
  // that needs the directory's own name or a parent directory of its own.
  struct Named {
    std::string name;
  };
  explicit BbsDir(const Named& named)
      : top_(std::make_unique<TempDir>()), dir_(top_->File(named.name)) {
    std::filesystem::create_directories(dir_);
  }
  // At a path of the test's choosing (made when missing), left there.
  explicit BbsDir(std::string where) : dir_(std::move(where)) {
    std::filesystem::create_directories(dir_);
  }
  BbsDir(const BbsDir&) = delete;
  BbsDir& operator=(const BbsDir&) = delete;

  const std::string& path() const { return dir_; }
  std::string parent() const { return std::filesystem::path(dir_).parent_path().string(); }
  std::string File(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    WriteFile(File(name), bytes);
  }
  std::string Read(const std::string& name) const { return ReadFile(File(name)); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(File(name)); }

  // The demo BBS's files copied in, over any of the same name.
  void CopyDemo() const {
    std::filesystem::copy(std::string(VEXA_SOURCE_DIR) + "/examples/demo-bbs", dir_,
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing);
  }
  // GT.CNF naming this directory for the log, with the lines given after it.
  void WriteGtCnf(const std::string& moreLines = "") const {
    Write("GT.CNF", "LO " + dir_ + "\r\n" + moreLines);
  }

  // Every later run sees this moment ("2026-12-23 18:50:00"), in UTC.
  void FixDay(const std::string& moment) { day_ = moment; }
  // Every later run is ended as hung after this long.
  void LimitRunsTo(int ms) { timeoutMs_ = ms; }
  // Every later run also gets these environment entries ("NAME=value").
  void AddEnv(std::string entry) { extraEnv_.push_back(std::move(entry)); }

  // The environment of a run here: the fixed day, the entries added, and GTPATH.
  std::vector<std::string> Env() const {
    std::vector<std::string> env;
    if (!day_.empty()) env = FakeTimeEnv(day_);
    env.insert(env.end(), extraEnv_.begin(), extraEnv_.end());
    env.push_back("GTPATH=" + dir_);
    return env;
  }
  // A run of these words here, typing the input and then closing standard input; the test may
  // change the rest of the request (keepInputOpen, inputPath, timeoutMs, more env) before
  // RunVexa.
  VexaRun Request(std::vector<std::string> args, std::string input = "") const {
    VexaRun request;
    request.args = std::move(args);
    request.input = std::move(input);
    request.env = Env();
    request.workDir = dir_;
    request.timeoutMs = timeoutMs_;
    return request;
  }
  VexaResult Run(std::vector<std::string> args, std::string input = "") const {
    return RunVexa(Request(std::move(args), std::move(input)));
  }
  // The run started in the background (standard input open until CloseInput when keepInput).
  std::unique_ptr<VexaProcess> Start(const std::vector<std::string>& args,
                                     bool keepInput = false) const {
    return std::make_unique<VexaProcess>(args, Env(), dir_, keepInput);
  }

 private:
  std::unique_ptr<TempDir> top_;
  std::string dir_;
  std::string day_;
  std::vector<std::string> extraEnv_;
  int timeoutMs_ = VexaRun().timeoutMs;
};

}  // namespace vexa::testing
