// vexa: builds the real platform, runs one program run, returns its exit code.
#include <cstdio>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "app/HostOptions.h"
#include "app/HtmlRun.h"
#include "app/MainFlow.h"
#include "app/Run.h"
#include "platform/Host.h"
#include "platform/IoError.h"

namespace {

// A C stream as a C++ one, each piece handed on at once, as std::cout and std::cerr do. Only
// the "--" words and a page write through one: an ordinary run builds no stream, so it never
// pays for <iostream>'s standard streams nor for the locale every stream sets up.
class StdioBuffer : public std::streambuf {
 public:
  explicit StdioBuffer(std::FILE* file) : file_(file) {}

 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(c, file_) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* bytes, std::streamsize count) override {
    return static_cast<std::streamsize>(std::fwrite(bytes, 1, static_cast<size_t>(count), file_));
  }
  int sync() override { return std::fflush(file_) == 0 ? 0 : -1; }

 private:
  std::FILE* file_;
};

// The state of a finished run: only memory (the users, the nodelist, the call log's tallies,
// up to a million small blocks) that the end of the process gives back at once, where freeing
// it block by block costs up to a millisecond. Held here it stays reachable, so a leak check
// does not take it for a leak; volatile, so the store is not dropped as never read.
vexa::Run* volatile finishedRun = nullptr;

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // Answered before the terminal or any BBS file is touched.
  int hostCode = 0;
  bool hostOption = false;
  for (const std::string& arg : args) hostOption = hostOption || arg.starts_with("--");
  if (hostOption) {
    StdioBuffer outBuffer(stdout);
    StdioBuffer errorBuffer(stderr);
    std::ostream out(&outBuffer);
    std::ostream errors(&errorBuffer);
    if (vexa::app::HandleHostOption(args, out, errors, hostCode)) {
      return hostCode;
    }
  }
  // "--html" makes the run a page; the words around it are the run's words.
  const bool page = vexa::app::TakeHtmlOption(args);

  std::unique_ptr<vexa::platform::Platform> host = vexa::platform::MakeHostPlatform();
  std::string shown;
  int code = 0;
  if (page) {
    StdioBuffer outBuffer(stdout);
    std::ostream out(&outBuffer);
    std::ostringstream errors;
    code = vexa::app::RunAsPage(*host, args, out, errors);
    shown = errors.str();
  } else {
    auto run = std::make_unique<vexa::Run>(*host, args);
    code = vexa::app::RunProgram(*run, shown);
    // Its output is flushed and VEXA.CNF written back (or left, after a failure): what is left
    // is memory alone. Out of memory, it is given back first, so the line below can be made.
    if (code == vexa::platform::kOutOfMemory) {
      run.reset();
    } else {
      finishedRun = run.release();
    }
  }
  // Out of memory, the line may not have fitted in the text; the run's memory is free now.
  if (code == vexa::platform::kOutOfMemory && shown.empty()) {
    shown = std::string(vexa::platform::kOutOfMemoryLine) + "\n";
  }
  // Through the host's channel for the sysop: a terminal gets the lines once it is given back,
  // so their line ends look right, and a caller's line that takes nothing more is not waited on.
  for (size_t start = 0; start < shown.size();) {
    size_t end = shown.find('\n', start);
    if (end == std::string::npos) end = shown.size();
    host->SysopLine(std::string_view(shown).substr(start, end - start));
    start = end + 1;
  }
  host.reset();
  return code;
}
