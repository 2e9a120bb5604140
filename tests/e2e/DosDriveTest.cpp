// A BBS laid out as the DOS drive of an emulator: GT.CNF and GTMDIR.BBS name "C:\GT\..." paths,
// the names on the disk are in any case, and only GTPATH and VEXA_DRIVE_C are set. Every report
// finds its files there, and the settings are written back to the file that was read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "RunVexa.h"
#include "TempDir.h"

namespace vexa::testing {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Every "from" in the text replaced by "to".
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The demo BBS copied to drive c: as C:\GT (on the disk "Gt"), its log in C:\GT\LOGS\ ("logs"),
// its outbound mail in C:\MAILOUT\ ("mailout"), with names in mixed case.
struct DosDrive {
  TempDir root;
  std::string drive = root.path() + "/c";
  std::string gt = drive + "/Gt";

  DosDrive() {
    const std::string demo = std::string(VEXA_SOURCE_DIR) + "/examples/demo-bbs";
    fs::create_directories(gt + "/logs");
    fs::copy(demo, gt, fs::copy_options::recursive);
    // The mail moves to the root of the drive; MailDrive names drive C.
    if (fs::exists(gt + "/MAILOUT")) fs::rename(gt + "/MAILOUT", drive + "/mailout");
    fs::rename(gt + "/GT.LOG", gt + "/logs/Gt.Log");
    Write(gt + "/GT.CNF", "LO C:\\GT\\LOGS\\\r\nSM C:\\GT\\MSGS\r\nCM 1\r\n");
    std::string settings = root.Read("c/Gt/VEXA.CNF");
    settings = ReplaceAll(settings, "MailDrive = 'M'", "MailDrive = 'C'");
    Write(gt + "/VEXA.CNF", settings);
    Write(gt + "/GTMDIR.BBS", ReplaceAll(root.Read("c/Gt/GTMDIR.BBS"), ".\\", "C:\\GT\\"));
    // Names in any case, as a DOS disk copied to Linux holds them.
    for (const char* name : {"GT.CNF", "USER.CTL", "GTNET.LOG", "GTMDIR.BBS", "MSGS", "AREAS"}) {
      fs::rename(gt + "/" + name, gt + "/" + Lower(name));
    }
    fs::rename(gt + "/VEXA.CNF", gt + "/Vexa.Cnf");
    fs::rename(gt + "/NODELIST.BBS", gt + "/NodeList.Bbs");
  }

  static void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  VexaResult Run(const std::vector<std::string>& args) const {
    VexaRun request;
    request.args = args;
    request.env = {"GTPATH=C:\\GT", "VEXA_DRIVE_C=" + drive};
    request.workDir = gt;
    return RunVexa(request);
  }
};

// The names in the directory that are VEXA.CNF in any case.
std::vector<std::string> SettingsFiles(const std::string& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (Lower(name) == "vexa.cnf") names.push_back(name);
  }
  return names;
}

TEST(DosDrive, EveryReportRunsOnTheDrive) {
  struct Case {
    std::vector<std::string> words;
    std::string heading;
  };
  const std::vector<Case> cases = {
      {{"nowork", "extra", "names", "duration", "logtots", "gtlog"}, "Recent visitors"},
      {{"nowork", "netlog", "nettots"}, "Summary of current GTNET.LOG"},
      {{"nowork", "outbound"}, "Outbound mailbag report"},
      {{"nowork", "mailout"}, "Mailout summary"},
      {{"nowork", "unread", "totals", "members", "messages"}, "Scanning for unread personal mail"},
      {{"nowork", "totals", "messages"}, "Message areas report"},
      {{"nowork", "door.sys"}, "Preparing for door"},
      {{"time"}, "Demoland"},
  };
  DosDrive dos;
  const std::vector<std::string> settingsBefore = SettingsFiles(dos.gt);
  ASSERT_EQ(settingsBefore.size(), 1u);
  for (const Case& c : cases) {
    const VexaResult result = dos.Run(c.words);
    EXPECT_EQ(result.exitCode, 0) << c.words.back() << "\n" << result.err;
    EXPECT_EQ(result.err, "") << c.words.back();
    EXPECT_NE(result.out.find(c.heading), std::string::npos) << c.words.back() << "\n"
                                                             << result.out;
    EXPECT_EQ(result.out.find("doesn't exist"), std::string::npos) << c.words.back() << "\n"
                                                                   << result.out;
  }
  // The settings went back to the file that was read, under its own name: no second VEXA.CNF
  // beside it (names as listed, as a file system that ignores case finds "VEXA.CNF" as
  // "Vexa.Cnf").
  EXPECT_EQ(SettingsFiles(dos.gt), settingsBefore);
}

TEST(DosDrive, TheCheckFindsEveryFileAndSaysWhichDriveIsMissing) {
#ifdef _WIN32
  GTEST_SKIP() << "names on a Windows disk are found as the BBS spells them, not as listed";
#endif
  DosDrive dos;
  const std::vector<std::string> words = {"--check", "gtlog",    "netlog", "outbound",
                                          "mailout", "messages", "change", "door.sys"};
  const VexaResult result = dos.Run(words);
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_NE(result.out.find("C:\\GT\\GTNET.LOG -> " + dos.gt + "/gtnet.log: ok"), std::string::npos)
      << result.out;
  EXPECT_NE(result.out.find("C:\\GT\\LOGS\\GT.LOG -> " + dos.gt + "/logs/Gt.Log: ok"),
            std::string::npos)
      << result.out;

  VexaRun unmapped;
  unmapped.args = {"--check", "netlog"};
  unmapped.env = {"GTPATH=C:\\GT"};
  const VexaResult missing = RunVexa(unmapped);
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.out.find("(VEXA_DRIVE_C is not set)"), std::string::npos) << missing.out;
}

}  // namespace
}  // namespace vexa::testing
