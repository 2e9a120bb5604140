// A file-size limit (RLIMIT_FSIZE) below what a run writes: the write fails as a write fault
// (error 101) with its line on standard error, instead of the signal that would kill the run
// outright; every file stays as it was and no temporary file is left.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "FaultBbs.h"

namespace vexa::testing {
namespace {

TEST(FileSizeLimitTest, AWriteBeyondTheLimitIsAWriteFaultAndChangesNothing) {
  VEXA_SKIP_WITHOUT_FAKETIME();
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* file;  // the file the run fails to write
    rlim_t limit;      // bytes; 0: the size of that file as it is (nothing can be added)
  } cases[] = {
      {"settings", {"noANSI", "nowork", "stamp"}, "VEXA.CNF", 64},
      {"door file", {"noANSI", "nowork", "door.sys"}, "DOOR.SYS", 8},
      {"log line", {"noANSI", "nowork", "entered", "messages"}, "GT.LOG", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir top;
    const FaultBbs bbs(top.File("bbs"));
    const auto before = FilesUnder(bbs.path());
    const rlim_t limit = c.limit != 0 ? c.limit : static_cast<rlim_t>(bbs.Read(c.file).size());
    VexaRun request = bbs.Request(c.args);
    request.inChild = [limit] {
      const struct rlimit fileSize { limit, limit };
      setrlimit(RLIMIT_FSIZE, &fileSize);
    };
    const VexaResult result = RunVexa(request);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, 101) << result.err;
    EXPECT_NE(result.err.find(std::string("Runtime error 101: ")), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.file), std::string::npos) << result.err;
    auto after = FilesUnder(bbs.path());
    after.erase("VEXA.CNF.lock");  // the write-back's lock file stays, empty
    EXPECT_TRUE(after == before) << "a file of the BBS changed";
    EXPECT_EQ(TemporaryFilesUnder(bbs.path()), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace vexa::testing
