// Makes large BBS data for the call-log benchmark from a fixed seed: a GT.LOG of about the size
// asked for (calls by 10,000 callers with passwords, doors, transfers, messages, netmail calls,
// carrier losses and since markers), a USER.CTL of those callers, and a NODELIST.BBS of 30,000
// systems, some of them run by callers of the board.
// Usage: gen_calllog <directory> <GT.LOG size in bytes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Writes three files one after another: the caller records, the node list, then the log, which
// grows until its byte count reaches the target. Callers are plain index numbers turned into names
// by one function, so a name in the log or beside a node matches a user record without any table
// being kept. Every random choice draws from this one state, so adding, removing or moving a draw
// changes all the data that follows it.
uint64_t state = 0x5eed1995ULL;
// SplitMix64: the state advances by an odd constant, so it passes through all 64-bit values before
// repeating, and the shifts and multiplications scramble each one.
uint64_t Next() {
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}
// Gives 0 to range - 1. The range must be above zero, since it is the divisor.
int Pick(int range) {
  return static_cast<int>(Next() % static_cast<uint64_t>(range));
}

const char* kFirst[] = {
    "Alan",  "Beth",  "Carl",  "Dina",  "Eric",   "Fran", "Gary",   "Hope",  "Ivan",   "Jill",
    "Kurt",  "Lena",  "Mark",  "Nina",  "Owen",   "Pam",  "Quin",   "Rita",  "Sean",   "Tina",
    "Umar",  "Vera",  "Walt",  "Xena",  "Yuri",   "Zoe",  "Adam",   "Bess",  "Colin",  "Daisy",
    "Ethan", "Fiona", "Glen",  "Hilda", "Ian",    "Joan", "Keith",  "Lucy",  "Miles",  "Nora",
    "Oscar", "Peggy", "Ralph", "Sally", "Trevor", "Una",  "Victor", "Wendy", "Xavier", "Yvonne"};
const char* kLast[] = {
    "Archer", "Baker", "Carter", "Dyer",  "Evans", "Fisher", "Gray",   "Hunt",  "Irwin", "Jones",
    "King",   "Lane",  "Moss",   "Nash",  "Owens", "Price",  "Quayle", "Reed",  "Shaw",  "Turner",
    "Upton",  "Vance", "Ward",   "Young", "Abbot", "Bishop", "Cole",   "Drake", "Ellis", "Frost",
    "Grant",  "Hale",  "Ince",   "Judd",  "Kemp",  "Lord",   "Marsh",  "Noble", "Oakes", "Parr",
    "Rowe",   "Stone", "Tate",   "Vine",  "Webb",  "Yates",  "Zane",   "Booth", "Chase", "Dale",
    "Eden",   "Ford",  "Gould",  "Hart",  "Ivory", "Jarvis", "Knox",   "Lamb",  "Mills", "North",
    "Olds",   "Pike",  "Quill",  "Ross",  "Sykes", "Todd",   "Usher",  "Voss",  "Wells", "York",
    "Ames",   "Burns", "Cross",  "Dunn",  "Eyre",  "Flint",  "Gibb",   "Hood",  "Ives",  "Jory",
    "Keel",   "Lowe",  "Mead",   "Neve",  "Orme",  "Pace",   "Rusk",   "Sand",  "Thorn", "Vale",
    "Wick",   "Yeo",   "Ash",    "Brook", "Crane", "Dove",   "Elm",    "Fox",   "Gale",  "Heath",
    "Iris",   "Jay"};
constexpr int kFirstCount = sizeof kFirst / sizeof kFirst[0];
constexpr int kLastCount = sizeof kLast / sizeof kLast[0];
constexpr int kCallers = 10000;
constexpr int kNodes = 30000;
// Repeated entries make a speed likelier. Order matters too: CRASH lines draw only from indexes 2
// to 6, which leaves out the two slowest speeds, 19200 and Local.
const char* kSpeeds[] = {"300", "1200", "2400", "2400", "9600", "9600", "14400", "19200", "Local"};
const char* kDoors[] = {"Trade Wars", "Chess", "Offline Reader", "Quiz"};
const char* kExtensions[] = {"ZIP", "ARJ", "TXT", "GIF", "LZH"};

// The first name turns fastest: 51 gives "Beth Baker". The 50 first and 102 last names make 5100
// pairs, after which the index is appended to keep names unique, so 5100 gives "Alan Archer5100".
std::string CallerName(int i) {
  return std::string(kFirst[i % kFirstCount]) + " " + kLast[(i / kFirstCount) % kLastCount] +
         (i >= kFirstCount * kLastCount ? std::to_string(i) : "");
}

// Three to eight capitals and an extension, so the name fits the DOS 8.3 form.
std::string FileName() {
  std::string name;
  const int length = 3 + Pick(6);
  for (int i = 0; i < length; ++i) name += static_cast<char>('A' + Pick(26));
  return name + "." + kExtensions[Pick(5)];
}

// Adds the line end to the count as well, because the main loop compares this total with the size
// asked for.
void Put(FILE* out, const std::string& line, size_t& written) {
  fwrite(line.data(), 1, line.size(), out);
  fwrite("\r\n", 1, 2, out);
  written += line.size() + 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gen_calllog <directory> <GT.LOG size in bytes>\n");
    return 2;
  }
  const std::string dir = argv[1];
  // Text that is not a number gives 0, and the log then holds only its heading line.
  const size_t target = std::strtoull(argv[2], nullptr, 10);

  FILE* users = std::fopen((dir + "/USER.CTL").c_str(), "wb");
  for (int i = 0; i < kCallers; ++i) {
    // Zeroed afresh for each caller, so the unset bytes are zero and the copied texts, which bring
    // no terminator, are followed by zeros.
    unsigned char record[176] = {};
    const std::string name = CallerName(i);
    std::memcpy(record + 1, name.data(), name.size());
    const std::string town = "Town " + std::to_string(i % 500);
    std::memcpy(record + 71, town.data(), town.size());
    record[134] = 'B';
    const uint32_t number = static_cast<uint32_t>(i + 1);
    // Stored low byte first whatever the host's byte order: 10000 becomes 10 27 00 00 in
    // hexadecimal.
    for (int b = 0; b < 4; ++b) record[150 + b] = static_cast<unsigned char>(number >> (8 * b));
    std::fwrite(record, 1, sizeof record, users);
  }
  std::fclose(users);

  FILE* nodes = std::fopen((dir + "/NODELIST.BBS").c_str(), "wb");
  for (int i = 0; i < kNodes; ++i) {
    char line[128];
    // One system in ten is run by a caller of this board.
    const std::string sysop =
        i % 10 == 0 ? CallerName(Pick(kCallers)) : "Far Sysop " + std::to_string(i);
    // Addresses run from 1/0 to 60/499, 500 to a net: system 1234 is 3/234. The longest line is
    // well under the buffer's 128 bytes.
    std::snprintf(line, sizeof line, "%-7s 44-%d-%06d    %-13s  %-21s %s\r\n",
                  (std::to_string(1 + i / 500) + "/" + std::to_string(i % 500)).c_str(),
                  1 + Pick(999), Pick(1000000), ("Place_" + std::to_string(i % 997)).c_str(),
                  ("System " + std::to_string(i) + " .XA").c_str(), sysop.c_str());
    std::fputs(line, nodes);
  }
  std::fclose(nodes);

  FILE* log = std::fopen((dir + "/GT.LOG").c_str(), "wb");
  size_t written = 0;
  Put(log, "LOG STARTED: 01-01-90 00:00", written);
  int month = 1, day = 1, minutes = 0;
  char stamp[16];
  // Tested only between entries, so the last call is written whole and the file may end slightly
  // over the target.
  while (written < target) {
    minutes += 1 + Pick(12);
    // One subtraction is enough, as a step is at most 12 minutes: 1435 + 10 becomes 00:05 on the
    // next day.
    if (minutes >= 24 * 60) {
      minutes -= 24 * 60;
      // Every month ends at 28, which keeps each date valid without a table of month lengths.
      if (++day > 28) {
        day = 1;
        month = month % 12 + 1;
      }
    }
    std::snprintf(stamp, sizeof stamp, "%2d-%02d %2d:%02d", month, day, minutes / 60, minutes % 60);
    // Copied because the buffer is used again for the call's length, while the DISCONNECT line
    // still needs the time.
    const std::string at = stamp;
    const int kind = Pick(100);
    if (kind < 4) {
      // These ranges match the node list's addresses, so each CRASH address can be found there.
      Put(log,
          at + " CRASH " + std::to_string(1 + Pick(60)) + "/" + std::to_string(Pick(500)) + " " +
              kSpeeds[2 + Pick(5)],
          written);
      continue;
    }
    if (kind < 5) {
      Put(log, "*** " + at + " event run", written);
      continue;
    }
    Put(log, at + " ANSWER " + kSpeeds[Pick(9)] + " " + CallerName(Pick(kCallers)), written);
    Put(log, at + " PASSWORD:", written);
    // One draw selects at most one activity, as the ranges below do not overlap. From 37 up, the
    // call has none.
    const int extra = Pick(100);
    if (extra < 10) Put(log, at + " OPEN " + kDoors[Pick(4)], written);
    if (extra >= 10 && extra < 20) Put(log, at + " Zmodem TX: " + FileName(), written);
    if (extra >= 20 && extra < 23) {
      const int n = 2 + Pick(3);
      Put(log, at + " Zmodem RX: " + std::to_string(n) + " FILES", written);
      // Writes as many names as the line above announced, two to four.
      for (int i = 0; i < n; ++i) Put(log, at + " " + FileName(), written);
    }
    if (extra >= 23 && extra < 26) Put(log, at + " TX: " + FileName(), written);
    if (extra >= 26 && extra < 31) Put(log, at + "   ; VEXA Msg To the sysop", written);
    if (extra >= 31 && extra < 33)
      Put(log, at + "   ; VEXA MsgCount " + std::to_string(1 + Pick(5)), written);
    if (extra == 33) Put(log, at + "   ; VEXA Since Messages since the weekly stamp", written);
    if (extra >= 34 && extra < 37) Put(log, at + "   ; CARRIER LOSS", written);
    // The length in minutes appears only in the text and does not move the clock, so all lines of
    // a call carry its starting time.
    const int length = 1 + Pick(40);
    std::snprintf(stamp, sizeof stamp, "%d:%02d:%02d", length / 60, length % 60, Pick(60));
    Put(log, at + " DISCONNECT " + stamp, written);
  }
  std::fclose(log);
  return 0;
}
