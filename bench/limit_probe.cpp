// The bench's limit probe: every core of the machine reads a share of the file and counts its
// lines, so a report can be measured against the fastest whole read of the same input there is
// here. Prints the line count. Usage: limit_probe <file>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: limit_probe <file>\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  const off_t size = info.st_size;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const off_t share = (size + cores - 1) / cores;
  std::atomic<long long> lines{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> readers;
  for (unsigned k = 0; k < cores; ++k) {
    readers.emplace_back([&, k] {
      std::vector<char> block(size_t{256} << 10);
      long long mine = 0;
      const off_t end = std::min<off_t>(size, share * (k + 1));
      for (off_t at = share * k; at < end;) {
        const ssize_t got = pread(fd, block.data(), std::min<off_t>(block.size(), end - at), at);
        if (got <= 0) {
          failed = got < 0;
          break;
        }
        const char* last = block.data() + got;
        for (const char* p = block.data(); p < last; ++p) {
          p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(last - p)));
          if (p == nullptr) break;
          ++mine;
        }
        at += got;
      }
      lines += mine;
    });
  }
  for (std::thread& reader : readers) reader.join();
  if (failed) {
    std::perror(argv[1]);
    return 1;
  }
  std::printf("%lld\n", lines.load());
  return 0;
}
