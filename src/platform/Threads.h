// Work spread over threads, or done here: how a job's shares go to threads of the standard
// library (a pool of many short-lived workers takes HostThread instead, for its small stacks).
// Every share is done whatever happens; a host that gives no more threads just gets the rest
// done on the calling thread.
#pragma once

#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace vexa::platform {

// Runs work(k) for every k in [0, count): 1 to count - 1 on threads of their own as long as the
// host gives them, 0 here, then here those no thread could be had for. Returns once all are
// done; the first failure of a share (in share order) is thrown then.
template <typename Work>
void OnThreadsOrHere(size_t count, const Work& work) {
  std::vector<std::exception_ptr> failures(count);
  auto share = [&](size_t k) {
    try {
      work(k);
    } catch (...) {
      failures[k] = std::current_exception();
    }
  };
  std::vector<std::thread> threads;
  size_t started = 1;
  try {
    for (; started < count; ++started) threads.emplace_back(share, started);
  } catch (const std::system_error&) {
    // No more threads to be had: the shares left are done here.
  }
  if (count > 0) share(0);
  for (size_t k = started; k < count; ++k) share(k);
  for (std::thread& thread : threads) thread.join();
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace vexa::platform
