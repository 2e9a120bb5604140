// Runs under an address-space limit (RLIMIT_AS) of a few times what a run on the demo BBS needs:
// a USER.CTL that is mostly holes (a sparse or zeroed file) costs no memory for its empty
// records, and a user file too large for the limit ends the run with one line and exit code 203,
// the terminal given back and nothing written, instead of an abort.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "FaultBbs.h"
#include "UserRecord.h"

namespace vexa::testing {
namespace {

constexpr rlim_t kLimit = 24u << 20;
// Many callers with names, locations and passwords long enough to live outside the strings.
std::string ManyLongRecords(int count) {
  std::string file;
  for (int i = 0; i < count; ++i) {
    std::string name = "Caller number " + std::to_string(i) + " ";
    name.resize(30, 'x');
    file += UserRecord({.name = name,
                        .location = std::string(30, 'L'),
                        .password = std::string(20, 'P'),
                        .number = i});
  }
  return file;
}

TEST(MemoryLimitTest, EmptyRecordsCostNothingAndTooLargeAFileIsRunTimeError203) {
  VEXA_SKIP_WITHOUT_FAKETIME();
#ifdef VEXA_SANITIZER_RUNTIME
  GTEST_SKIP() << "the sanitizer's runtime needs more address space than any limit leaves";
#endif
  const std::vector<std::string> args = {"noANSI", "nowork", "extra", "logtots", "gtlog"};
  TempDir top;
  const FaultBbs demo(top.File("demo"));
  const VexaResult plain = demo.Run(args);
  ASSERT_EQ(plain.exitCode, 0) << plain.err;

  enum class Users { kDemo, kDemoThenHoles, kTooMany };
  const struct {
    const char* what;
    Users users;
  } cases[] = {
      {"the demo's user file", Users::kDemo},
      {"the demo's users and then 64 MB of holes", Users::kDemoThenHoles},
      {"100,000 callers", Users::kTooMany},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const FaultBbs bbs(top.File(std::string("bbs-") + std::to_string(static_cast<int>(c.users))));
    if (c.users == Users::kDemoThenHoles) {
      ASSERT_EQ(truncate(bbs.File("USER.CTL").c_str(), off_t{64} << 20), 0);
    } else if (c.users == Users::kTooMany) {
      bbs.Write("USER.CTL", ManyLongRecords(100000));
    }
    const auto before = FilesUnder(bbs.path());
    VexaRun request = bbs.Request(args);
    request.inChild = [] {
      const struct rlimit space { kLimit, kLimit };
      setrlimit(RLIMIT_AS, &space);
    };
    const VexaResult result = RunVexa(request);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    if (c.users == Users::kTooMany) {
      EXPECT_EQ(result.exitCode, 203);
      EXPECT_EQ(result.err, "Runtime error 203: out of memory\n");
      auto after = FilesUnder(bbs.path());
      after.erase("VEXA.CNF.lock");
      EXPECT_TRUE(after == before) << "a file of the BBS changed";
      EXPECT_EQ(TemporaryFilesUnder(bbs.path()), std::vector<std::string>{});
    } else {
      EXPECT_EQ(result.exitCode, 0) << result.err;
      EXPECT_EQ(result.out, plain.out);
    }
  }
}

}  // namespace
}  // namespace vexa::testing
