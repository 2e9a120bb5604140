// "outbound": one line per waiting bundle, request or .DX file of MAILOUT, with its destination
// and, where the nodelist knows it, that system's name and sysop.
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bbsdata/BbsRun.h"
#include "bbsdata/CallerSession.h"
#include "netmail/AddressIndex.h"
#include "netmail/Nodelist.h"
#include "outbound/OutboundReport.h"
#include "platform/FileReaders.h"
#include "platform/FileSearch.h"
#include "platform/Threads.h"
#include "terminal/Output.h"
#include "text/Text.h"

namespace vexa::outbound {

namespace {

using terminal::Say;
using terminal::SayData;

constexpr int kPathMax = 64;
constexpr int kAddressMax = 7;
constexpr int kRequestShown = 12;
constexpr size_t kRequestsPerThread = 256;
constexpr size_t kMaxThreads = 16;

using text::RightAligned;

// Net and node from the name: the extension's three characters, "/", characters 6 to 8.
std::string DestinationOf(const std::string& name) {
  return text::Cut(text::RightPart(name, 3) + "/" + text::Copy(name, 6, 3), kAddressMax);
}

// The first line of a request file, read as the caller's first-line reader reads it: missing
// (the caller says so), read, or a failure that ends the run when the line comes to be shown.
struct RequestLine {
  bool exists = true;
  std::string line;
  platform::IoError error;
};

struct Waiting {
  platform::FoundFile file;
  std::string address;
  const netmail::NodelistEntry* entry;
  RequestLine request;
};

RequestLine ReadRequest(const platform::PathMap& paths, const std::string& path) {
  RequestLine request;
  request.error = platform::ReadFirstLine(paths, path, request.line, request.exists);
  return request;
}

// Reads the requests' first lines ahead of the listing; many of them on several threads, since
// each costs the host a few calls of its own.
void ReadRequests(const platform::PathMap& paths, const std::string& directory,
                  std::vector<Waiting>& waiting) {
  std::vector<Waiting*> requests;
  for (Waiting& item : waiting) {
    if (item.file.name[0] == 'R') requests.push_back(&item);
  }
  auto read = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      requests[i]->request = ReadRequest(paths, directory + requests[i]->file.name);
    }
  };
  const size_t threads = std::clamp<size_t>(requests.size() / kRequestsPerThread, 1, kMaxThreads);
  platform::OnThreadsOrHere(threads, [&](size_t t) {
    read(requests.size() * t / threads, requests.size() * (t + 1) / threads);
  });
}

}  // namespace

std::string MailoutDirectory(const bbsdata::BbsRun& run) {
  const std::string& drive = run.settings.MailDrive;
  const std::string prefix = drive.empty() ? std::string() : drive.substr(0, 1) + ":";
  return text::Cut(prefix + "\\MAILOUT\\", kPathMax);
}

namespace {

// The files of the directory to list, with their destinations, in directory order; a directory
// that is there but cannot be listed gives its failure.
std::vector<Waiting> WaitingFiles(const platform::PathMap& paths, const std::string& directory,
                                  platform::IoError& failure) {
  platform::FileSearch search;
  std::vector<const platform::FoundFile*> listed;
  const bool any = search.First(paths, directory + "*.*", 0);
  failure = search.Failure();
  for (bool more = any; more; more = search.Next()) {
    const platform::FoundFile& file = search.Current();
    const std::string& name = file.name;
    const char kind = name[0];
    const char second = name.size() > 1 ? name[1] : '\0';
    const bool bag = (kind == 'B' || kind == 'G' || kind == 'R') && second == '0';
    if (bag || (kind == 'D' && second == 'X')) listed.push_back(&file);
  }
  std::vector<Waiting> waiting;
  waiting.reserve(listed.size());
  for (const platform::FoundFile* file : listed) {
    waiting.push_back(Waiting{*file, DestinationOf(file->name), nullptr, {}});
  }
  return waiting;
}

}  // namespace

void OutboundReport(bbsdata::BbsRun& run) {
  const bool personal = run.options.personal;
  const std::string directory = MailoutDirectory(run);
  // The directory is searched, and without "personal" every request's first line read, on a
  // thread of its own while the nodelist loads and, for the requests, while the lines before
  // the first request are written: that work writes nothing and changes nothing of the run's.
  std::vector<Waiting> waiting;
  std::mutex mutex;
  std::condition_variable progress;
  bool listed = false, requestsRead = false;
  platform::IoError listFailure;
  // The gatherer's thread is given the path map, never the run.
  const platform::PathMap& paths = run.paths;
  auto gather = [&] {
    std::vector<Waiting> found = WaitingFiles(paths, directory, listFailure);
    {
      std::lock_guard<std::mutex> lock(mutex);
      waiting = std::move(found);
      listed = true;
    }
    progress.notify_all();
    if (!personal) ReadRequests(paths, directory, waiting);
    {
      std::lock_guard<std::mutex> lock(mutex);
      requestsRead = true;
    }
    progress.notify_all();
  };
  auto await = [&](const bool& done) {
    std::unique_lock<std::mutex> lock(mutex);
    progress.wait(lock, [&] { return done; });
  };
  std::thread gatherer;
  try {
    gatherer = std::thread(gather);
  } catch (const std::system_error&) {
    gather();  // no thread to be had: done here first
  }
  struct Joined {
    std::thread& thread;
    ~Joined() {
      if (thread.joinable()) thread.join();
    }
  } joined{gatherer};
  if (!personal) terminal::Heading(run.screen, "Outbound mailbag report", true);
  netmail::LoadNodelist(run);
  if (personal) bbsdata::ReadCallerSession(run);
  await(listed);
  platform::CheckIo(listFailure);

  // Without a nodelist (reported once when loading) no system is known. Each file's system is
  // looked up as the nodelist's own lookup would.
  if (run.nodelist.NodelistLoaded && !waiting.empty()) {
    const netmail::AddressIndex& index = run.nodelist.ByAddress();
    for (Waiting& item : waiting) item.entry = index.Find(item.address);
  }
  if (personal) {
    await(requestsRead);
    std::erase_if(waiting, [&run](const Waiting& item) {
      return item.entry == nullptr || item.entry->SysopName != run.caller.CallerName;
    });
    ReadRequests(run.paths, directory, waiting);
  }

  for (const Waiting& item : waiting) {
    if (personal && &item == &waiting.front()) {
      terminal::Heading(run.screen, "Personal outbound mailbag report", true);
    }
    const char kind = item.file.name[0];
    if (kind == 'R') {
      if (!personal) await(requestsRead);
      Say(run.screen, 3, "  .FR ");
      const RequestLine& request = item.request;
      if (!request.exists) {
        terminal::SayMissing(run.screen, run.paths, directory + item.file.name);
      }
      platform::CheckIo(request.error);
      std::string shown = text::Cut(request.line, kRequestShown);
      shown.resize(kRequestShown, ' ');
      SayData(run.screen, 14, shown);
    } else if (kind == 'D') {
      Say(run.screen, 14, "               .DX");
    } else {
      Say(run.screen, 12, RightAligned(item.file.size, 7));
      Say(run.screen, 9, " byte ");
      Say(run.screen, kind == 'B' ? 11 : 10, std::string(1, kind) + "-bag");
    }
    Say(run.screen, 9, " for ");
    SayData(run.screen, 6, item.address);
    if (item.entry != nullptr) {
      SayData(run.screen, 13, " " + item.entry->SystemName.String());
      Say(run.screen, 9, " sysop ");
      SayData(run.screen, 12, item.entry->SysopName);
    }
    terminal::NewLine(run.screen);
  }
  if (!personal && waiting.empty()) {
    Say(run.screen, 2, "No outbound bags");
    terminal::NewLine(run.screen);
  }
  if (!waiting.empty()) terminal::NewLine(run.screen);
}

}  // namespace vexa::outbound
