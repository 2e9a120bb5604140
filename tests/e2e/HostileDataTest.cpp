// Hostile text in every BBS file a report shows: names, locations, topics, area names, file
// names, log words, request lines, settings and paths holding ESC, BEL, backspace, CR, LF, NUL
// and DEL. The caller's stream and the local screen of door mode hold no control byte but the
// program's own: its colour and cursor sequences and its CR LF line ends; standard error none
// but its line's end. Each case checks that its marked
// texts were really shown, so a report that shows nothing cannot pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NodelistLine.h"
#include "UserRecord.h"
#include "e2e/RunVexa.h"
#include "faults/FaultBbs.h"

namespace vexa::testing {
namespace {

// Control bytes a terminal acts on, between visible parts. The escape sequences are none the
// program makes (a status request, an OSC title with BEL, a full reset), so no filter of the
// program's own sequences can hide them.
std::string Hostile(const std::string& mark) {
  return mark +
         "\x1b[6n\x07\b\x1b]0;owned\x07\x1b"
         "c\x7f" +
         "X";
}
// The same for record fields, whose NUL ends the text: the NUL comes last.
std::string HostileField(const std::string& mark) {
  return mark + "\x1b[6n\x07\b\x7f\r\n" + "X";
}

std::string Printable(const std::string& bytes) {
  std::string shown;
  for (unsigned char c : bytes) {
    shown += c < 32 || c == 127 ? "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) +
                                      std::string(1, "0123456789abcdef"[c & 15])
                                : std::string(1, static_cast<char>(c));
  }
  return shown;
}

// The first control byte not made by the program, with what surrounds it; empty when none.
// The program's own: ESC [ digits and ; ending in m, H, J, K, f, A-D; CR LF; "\b \b", which
// rubs out a character of a prompt's countdown; and "*\b \b", which leaves the caller in
// colour 7 at the end.
std::string StrayControl(const std::string& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      size_t end = i + 2;
      while (end < bytes.size() &&
             (isdigit(static_cast<unsigned char>(bytes[end])) || bytes[end] == ';')) {
        ++end;
      }
      if (end < bytes.size() && std::string("mHJKfABCD").find(bytes[end]) != std::string::npos) {
        i = end;
        continue;
      }
    }
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      ++i;
      continue;
    }
    if (bytes.compare(i, 4, "*\b \b") == 0 || bytes.compare(i, 3, "\b \b") == 0) {
      i += bytes[i] == '*' ? 3 : 2;
      continue;
    }
    if (c < 32 || c == 127) {
      const size_t from = i < 40 ? 0 : i - 40;
      return "byte " + std::to_string(c) + " at " + std::to_string(i) + " after \"" +
             Printable(bytes.substr(from, i - from)) + "\"";
    }
  }
  return "";
}

// Replaces a NUL-filled field of every record of a record file whose field holds `from`.
void ReplaceField(const FaultBbs& bbs, const std::string& file, size_t recordSize, size_t offset,
                  size_t width, const std::string& from, const std::string& to) {
  std::string bytes = bbs.Read(file);
  for (size_t at = 0; at + recordSize <= bytes.size(); at += recordSize) {
    const std::string field = bytes.substr(at + offset, width);
    if (field.substr(0, field.find('\0')) != from) continue;
    std::string made = to.substr(0, width - 1);
    made.resize(width, '\0');
    bytes.replace(at + offset, width, made);
  }
  bbs.Write(file, bytes);
}

using namespace user_ctl;

// The demo's caller, Jane Caller, renamed everywhere it matters, with a hostile location.
// (No CR or LF here: a GT.LOG line must still name the caller whole.)
const std::string kCaller =
    "Jane\x1b[6n\x07\b\x7f"
    "Caller";

std::string NodeLine(const std::string& address, const std::string& location,
                     const std::string& system, const std::string& sysop) {
  return NodelistLine(address, "44-1632-960000", location, system, sysop) + "\r\n";
}

struct HostileCase {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> shown;  // visible marks that must reach the caller
  void (*prepare)(const FaultBbs&);
  bool shownLocally = true;       // the marks are on the local screen too
  const char* directory = "bbs";  // the BBS directory's name (GTPATH's last part)
  int exitCode = 0;
  const char* error = "";  // what standard error must hold
};

const HostileCase kCases[] = {
    {"caller names and locations, file names and a since marker in GT.LOG",
     {"door", "nowork", "names", "extra", "duration", "gtlog"},
     {"Jane", "Demo", "FILEA", "FILEB", "Marker", "2400"},
     [](const FaultBbs& bbs) {
       ReplaceField(bbs, "USER.CTL", kRecordSize, kNameAt, kNameWidth, "Jane Caller", kCaller);
       ReplaceField(bbs, "USER.CTL", kRecordSize, kLocationAt, kLocationWidth, "Demotown",
                    HostileField("Demo"));
       bbs.Write("GT.LOG", "LOG STARTED: 12-01\r\n12-20 10:00 ANSWER 2400\x07 " + kCaller +
                               "\r\n12-20 10:01 DL TX: " + Hostile("FILEA") +
                               "\r\n12-20 10:02 UL RX: 1 FILES\r\n12-20 10:02 " + Hostile("FILEB") +
                               "\r\n12-20 10:03   ; VEXA Since " + Hostile("Marker") +
                               "\r\n12-20 10:04 DISCONNECT 0:04:00\r\n");
     }},
    {"GTNET.LOG words",
     {"door", "nowork", "nettots", "netlog"},
     {"Password", "SN", "B-18432("},
     [](const FaultBbs& bbs) {
       std::string log = bbs.Read("GTNET.LOG");
       const std::pair<std::string, std::string> changes[] = {
           {"Password mismatch", Hostile("Password")},
           {"HARBOUR", Hostile("SN")},
           {"Harbour Lights 047", "Harbour Lights \x1b[6n\x07"},
           {"B0000456.123", "B0000456.1\x1b["},
           {"CONNECT 14400", "CONNECT 14400\x07\b"},
       };
       for (const auto& [from, to] : changes) {
         ASSERT_NE(log.find(from), std::string::npos) << from;
         log.replace(log.find(from), from.size(), to);
       }
       bbs.Write("GTNET.LOG", log);
     }},
    {"message senders, addressees, topics and area names",
     {"door", "nowork", "unread", "totals", "activity", "members", "messages"},
     {"Topic", "Sender", "Area", "Jane"},
     [](const FaultBbs& bbs) {
       ReplaceField(bbs, "AREAS/LOCAL/MESSAGE.CTL", 128, 65, 31, "Re: Hello",
                    HostileField("Topic"));
       ReplaceField(bbs, "AREAS/LOCAL/MESSAGE.CTL", 128, 3, 31, "Sam Sysop",
                    HostileField("Sender"));
       ReplaceField(bbs, "USER.CTL", kRecordSize, kNameAt, kNameWidth, "Jane Caller", kCaller);
       bbs.Write("GTMDIR.BBS", "=Z .\\MSGS\\ [Sysop]'s mail\r\nZ .\\AREAS\\LOCAL\\ " +
                                   Hostile("Area") + "\r\nZ .\\NOWHERE\x1b[6n\x07\\ Gone\r\n");
     }},
    {"request lines, outbound names and the nodelist they name",
     {"door", "nowork", "outbound", "mailout"},
     {"Request", "Millstream", "Ada", "B-bag", "123/456"},
     [](const FaultBbs& bbs) {
       std::filesystem::create_directories(bbs.File("drive/MAILOUT"));
       bbs.Write("drive/MAILOUT/R0000045.124", Hostile("Request") + "\r\nsecond\r\n");
       bbs.Write("drive/MAILOUT/B0000456.123", "bag");
       bbs.Write("drive/MAILOUT/E\x1b[6n.E01", "odd name");
       // Names of DOS's length holding control bytes, of every kind the reports read (the file
       // search passes them over, as DOS could not hold them).
       for (const char* name : {"E\x07\x1b"
                                "12ABC.E02",
                                "B000\x1b\x07"
                                "56.1\b3",
                                "R00\x7f"
                                "0045.124",
                                "G0000789.1\r\n",
                                "DX000456.\x1b"
                                "23"}) {
         bbs.Write(std::string("drive/MAILOUT/") + name, "odd name\r\n");
       }
       bbs.Write("NODELIST.BBS",
                 NodeLine("124/045", "Old\x07Mill", "Millstream\x1b[6n .PB", "Ada\bMiller"));
       bbs.Write("VEXA.CNF", bbs.Read("VEXA.CNF") + "MailDrive = 'E'\r\n");
     }},
    // Read before "door" is known: shown to the caller only, and the pause that follows ends
    // at once, as the caller's input has ended.
    {"a bad settings line",
     {"door", "nowork", "time"},
     {"Setting"},
     [](const FaultBbs& bbs) {
       bbs.Write("VEXA.CNF", bbs.Read("VEXA.CNF") + Hostile("Setting") + " = 1\r\n");
     },
     false},
    {"a missing BBS file whose path holds control bytes",
     {"door", "nowork", "gtlog"},
     {"GT.LOG doesn't exist."},
     [](const FaultBbs& bbs) {
       bbs.Write("GT.CNF", "LO .\\LOGS\x1b[6n\x07\\\r\nSM .\\MSGS\r\nCM 1\r\n");
     }},
    {"a run-time error naming a BBS directory that holds control bytes",
     {"noANSI", "time"},
     {},
     [](const FaultBbs& bbs) {
       std::filesystem::remove(bbs.File("VEXA.CNF"));
       std::filesystem::create_directory(bbs.File("VEXA.CNF"));
     },
     false,
     "bbs\x1b[6n\x07\b",
     5,
     "Runtime error 5: "},
};

TEST(HostileDataTest, NoControlByteFromTheFilesReachesTheCallerOrTheLocalScreen) {
  for (const HostileCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir top;
    const FaultBbs bbs(top.File(c.directory));
    c.prepare(bbs);
    const std::string console = top.File("console");
    VexaRun request = bbs.Request(c.args);
    request.env.push_back("VEXA_CONSOLE=" + console);
    request.env.push_back("VEXA_DRIVE_E=" + bbs.File("drive"));
    const VexaResult result = RunVexa(request);
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_TRUE(result.err.starts_with(c.error)) << Printable(result.err);
    std::ifstream in(console, std::ios::binary);
    const std::string local((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(StrayControl(result.out), "") << Printable(result.out);
    EXPECT_EQ(StrayControl(local), "") << Printable(local);
    // Standard error is the host's: its lines end in LF.
    std::string error = result.err;
    std::erase(error, '\n');
    EXPECT_EQ(StrayControl(error), "") << Printable(result.err);
    for (const std::string& mark : c.shown) {
      EXPECT_NE(result.out.find(mark), std::string::npos) << mark << " not shown in\n"
                                                          << Printable(result.out);
      if (c.shownLocally) {
        EXPECT_NE(local.find(mark), std::string::npos) << mark << " not on the local screen";
      }
    }
  }
}

}  // namespace
}  // namespace vexa::testing
