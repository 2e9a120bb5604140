// Work spread over threads: every share done once, whatever the count, and a failure of a share
// reported only once all are done, the first in share order.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Threads.h"

namespace vexa::platform {
namespace {

TEST(ThreadsTest, EveryShareIsDoneOnce) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{2}, size_t{17}}) {
    std::vector<std::atomic<int>> done(count);
    OnThreadsOrHere(count, [&](size_t k) { ++done[k]; });
    for (size_t k = 0; k < count; ++k) EXPECT_EQ(done[k].load(), 1) << count << " " << k;
  }
}

TEST(ThreadsTest, TheFirstFailureComesBackAfterEveryShare) {
  std::vector<std::atomic<int>> done(8);
  try {
    OnThreadsOrHere(8, [&](size_t k) {
      ++done[k];
      if (k == 3 || k == 6) throw std::runtime_error("share " + std::to_string(k));
    });
    ADD_FAILURE() << "no failure came back";
  } catch (const std::runtime_error& failure) {
    EXPECT_STREQ(failure.what(), "share 3");
  }
  for (size_t k = 0; k < done.size(); ++k) EXPECT_EQ(done[k].load(), 1) << k;
}

}  // namespace
}  // namespace vexa::platform
