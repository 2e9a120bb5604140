// A run on the fake platform whose keys can arrive later: a key scripted for a moment of the
// monotonic clock reaches the caller's line once a wait has stepped the clock to it. Every wait's
// timeout is kept, so a test sees whether a wait blocked or slept to the next second.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "CallerText.h"
#include "FakePlatform.h"
#include "app/Run.h"

namespace vexa::testing {

class TimedKeysPlatform : public FakePlatform {
 public:
  std::multimap<int64_t, int> keysAt;  // monotonic ms -> key for the caller's line
  std::vector<int> timeouts;
  int64_t endsAtMs = -1;  // the caller's line drops at this moment, once its keys are read

  bool RemoteInputEnded() override {
    if (endsAtMs >= 0 && monotonicMs >= endsAtMs && remoteKeys.empty()) return true;
    return FakePlatform::RemoteInputEnded();
  }

  void WaitForKeys(int timeoutMs) override {
    timeouts.push_back(timeoutMs);
    FakePlatform::WaitForKeys(timeoutMs);
    for (auto due = keysAt.begin(); due != keysAt.end() && due->first <= monotonicMs;) {
      remoteKeys.push_back(due->second);
      due = keysAt.erase(due);
    }
  }
  void KeyAt(int64_t ms, std::string_view typed) {
    for (unsigned char c : typed) keysAt.emplace(ms, c);
  }
};

struct InputRun {
  TimedKeysPlatform host;
  Run run{host, {}};
  InputRun() {
    run.screen.output.AnsiOn = false;
    // A test whose keys run out ends as a dropped line an hour later, instead of waiting for ever.
    host.endsAtMs = 3600 * 1000;
  }
};

}  // namespace vexa::testing
