// NODELIST.BBS: fields cut from their columns, every line an entry, first match wins in both
// lookups, a missing file reported on every attempt.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "FakePlatform.h"
#include "NodelistLine.h"
#include "TempDir.h"
#include "TextLines.h"
#include "app/Run.h"
#include "netmail/Nodelist.h"

namespace vexa::netmail {
namespace {

using testing::FakePlatform;
using testing::TempDir;

constexpr auto Line = testing::NodelistLine;

struct NodelistRun {
  TempDir bbs;
  FakePlatform host;
  Run run{host, {}};
  NodelistRun() {
    run.bbs.NodelistPath = bbs.File("NODELIST.BBS");
    run.options.nowork = true;
  }
};

TEST(NodelistLine, FieldsComeFromTheirColumns) {
  struct Want {
    std::string Address, Location, SystemName, SysopName, Phone;
  };
  struct Case {
    std::string line;
    Want want;
  };
  const std::vector<Case> cases = {
      {Line("123/456", "44-71-234-5678", "North_Town", "The Lair .XA", "Ann Smith"),
       {"123/456", "North Town", "The Lair", "Ann Smith", "44-71-234-5678"}},
      {Line("12/3", "*Unlisted", "  Far_Away_", "Lair", "  Bob  "),
       {"12/3   ", "Far Away", "Lair", "Bob", "*Unlisted"}},
      {Line("1/2", "555", "X", ".XA", "Y"), {"1/2    ", "X", ".XA", "Y", "555"}},
      {Line("1/2", "555", "X", "  Big   Board  ", "Y"),
       {"1/2    ", "X", "Big   Board", "Y", "555"}},
      // A sysop name longer than columns 62-79 is cut at column 79.
      {Line("1/2", "5", "X", "Sys", "Abcdefghijklmnopqrstuvwxyz"),
       {"1/2    ", "X", "Sys", "Abcdefghijklmnopqr", "5"}},
      {"", {"", "", "", "", ""}},
      {"1/2", {"1/2", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    const NodelistEntry got = ParseNodelistLine(c.line);
    EXPECT_EQ(got.Address, c.want.Address) << c.line;
    EXPECT_EQ(got.Location, c.want.Location) << c.line;
    EXPECT_EQ(got.SystemName, c.want.SystemName) << c.line;
    EXPECT_EQ(got.SysopName, c.want.SysopName) << c.line;
    EXPECT_EQ(got.Phone, c.want.Phone) << c.line;
  }
}

TEST(NodelistLine, OnlyTheFirst255CharactersCount) {
  std::string line = Line("1/2", "5", "X", "Sys", "Y");
  line.resize(254, ' ');
  line += "A B";  // word 3 of the part read would be "A" alone
  const NodelistEntry entry = ParseNodelistLine(line + std::string(100000, 'z'));
  EXPECT_EQ(entry.Address, "1/2    ");
  EXPECT_EQ(entry.SysopName, "Y");
}

// The fields as a plain cutting of the columns gives them, for lines of every length and of
// spaces, underscores and dots wherever they fall: near-real lines with bytes changed, and lines
// of random bytes, the same from run to run.
TEST(NodelistLine, FieldsAreThoseOfAPlainCuttingOfTheColumns) {
  const auto withoutSpaces = [](std::string text) {
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  std::mt19937 random(19);
  const std::string alphabet = "  ___..aZ9-/\t";
  const auto pick = [&](size_t size) { return static_cast<size_t>(random() % size); };
  for (int i = 0; i < 20000; ++i) {
    std::string line;
    if (i % 4 != 3) {
      line = Line("1/" + std::to_string(i), std::string(pick(20), '5'), "A_B", "C D .E", "F G");
      line.resize(70 + pick(20), ' ');
      for (size_t change = pick(12); change > 0; --change) {
        line[pick(line.size())] = alphabet[pick(alphabet.size())];
      }
    } else {
      line.resize(pick(i % 8 == 7 ? 300 : 100));
      for (char& c : line) c = alphabet[pick(alphabet.size())];
    }
    const std::string used = line.substr(0, 255);
    const auto columns = [&](size_t first, size_t width) {
      return first > used.size() ? std::string() : used.substr(first - 1, width);
    };
    // The second word between spaces (other blanks are part of a word).
    std::vector<std::string> words;
    for (size_t at = 0; at < used.size();) {
      const size_t end = std::min(used.find(' ', at), used.size());
      if (end > at) words.push_back(used.substr(at, end - at));
      at = end + 1;
    }
    const std::string phone = words.size() > 1 ? words[1] : "";
    std::string location = columns(25, 13);
    std::replace(location.begin(), location.end(), '_', ' ');
    std::string system = withoutSpaces(columns(40, 21));
    const size_t lastSpace = system.rfind(' ');
    if (lastSpace != std::string::npos && system[lastSpace + 1] == '.') {
      system = withoutSpaces(system.substr(0, lastSpace));
    }
    const NodelistEntry entry = ParseNodelistLine(line);
    EXPECT_EQ(entry.Address, used.substr(0, 7)) << line;
    EXPECT_EQ(entry.Phone, phone.substr(0, 15)) << line;
    EXPECT_EQ(entry.phoneLonger, phone.size() > 15) << line;
    EXPECT_EQ(entry.Location, withoutSpaces(location)) << line;
    EXPECT_EQ(entry.SystemName, system) << line;
    EXPECT_EQ(entry.SysopName, withoutSpaces(columns(62, 18))) << line;
  }
}

TEST(Nodelist, EveryLineIsAnEntryInFileOrder) {
  NodelistRun n;
  n.bbs.Write("NODELIST.BBS", Line("1/1", "5", "A", "One", "Ann") + "\r\n\r\n" +
                                  Line("1/2", "5", "B", "Two", "Bob") + "\r\n");
  LoadNodelist(n.run);
  ASSERT_EQ(n.run.nodelist.Entries.size(), 3u);
  EXPECT_EQ(n.run.nodelist.Entries[0].SystemName, "One");
  EXPECT_EQ(n.run.nodelist.Entries[1].Address, "");
  EXPECT_EQ(n.run.nodelist.Entries[2].SystemName, "Two");
  EXPECT_TRUE(n.run.nodelist.NodelistLoaded);
}

// The list is read in large blocks; its lines are those a plain reading of the whole file finds,
// wherever a block ends: a CR LF or a long line split between two blocks, a lone CR or an LF
// ending one, a Ctrl-Z anywhere; and in a list too large to load without help.
TEST(Nodelist, LinesAreThoseOfAPlainReadingWhereverABlockEnds) {
  const std::string line = Line("1/1", "44-1632-960000", "A_Town", "One .XA", "Ann") + "\r\n";
  std::vector<std::string> files = {"", "\r", "\n\n", "7/7", "\x1a", line + "\x1a", line + line};
  for (const std::string& file : testing::TextsCutAtBlockEdges(line)) files.push_back(file);
  // A list of more than a megabyte, whose entries' memory is readied while it loads.
  std::string large;
  for (int i = 0; large.size() < (size_t{3} << 19); ++i) {
    large += Line(std::to_string(i % 1000) + "/1", "5", "A", "S" + std::to_string(i), "Op") +
             (i % 3 == 0 ? "\n" : "\r\n");
  }
  files.push_back(large);
  auto shown = [](const NodelistEntry& entry, std::string_view phone) {
    return entry.Address.String() + "|" + entry.Location.String() + "|" +
           entry.SystemName.String() + "|" + entry.SysopName.String() + "|" + std::string(phone);
  };
  for (size_t f = 0; f < files.size(); ++f) {
    NodelistRun n;
    n.bbs.Write("NODELIST.BBS", files[f]);
    // Every line an entry, even the one line of an empty file.
    std::string expected;
    for (const std::string& text : testing::PlainLines(files[f], 255, true)) {
      // The telephone number is the line's second word.
      std::istringstream words(text);
      std::string first, phone;
      words >> first >> phone;
      expected += shown(ParseNodelistLine(text), phone) + "\n";
    }
    LoadNodelist(n.run);
    std::string got;
    for (const NodelistEntry& entry : n.run.nodelist.Entries) {
      got += shown(entry, n.run.nodelist.PhoneOf(entry)) + "\n";
    }
    EXPECT_EQ(got, expected) << "file " << f;
  }
}

// A telephone number longer than the entry holds in place is given whole all the same.
TEST(Nodelist, EveryTelephoneNumberIsGivenWhole) {
  NodelistRun n;
  const std::string longest(60, '9');
  // Longer numbers run into the location's columns, as such a line has them.
  n.bbs.Write("NODELIST.BBS", Line("1/1", "44-1632-960-123", "A", "One", "Ann") + "\r\n" +
                                  "1/2     44-1632-9601234567 B\r\n" + "1/3     " + longest +
                                  " C\r\n");
  LoadNodelist(n.run);
  const NodelistData& list = n.run.nodelist;
  ASSERT_EQ(list.Entries.size(), 3u);
  EXPECT_EQ(list.PhoneOf(list.Entries[0]), "44-1632-960-123");
  EXPECT_EQ(list.PhoneOf(list.Entries[1]), "44-1632-9601234567");
  EXPECT_EQ(list.PhoneOf(list.Entries[2]), longest);
  EXPECT_EQ(list.Entries[0].SystemName, "One");
}

TEST(Nodelist, AnEmptyFileStillGivesOneEmptyEntry) {
  NodelistRun n;
  n.bbs.Write("NODELIST.BBS", "");
  LoadNodelist(n.run);
  ASSERT_EQ(n.run.nodelist.Entries.size(), 1u);
  EXPECT_EQ(n.run.nodelist.ByAddress().Find(""), &n.run.nodelist.Entries[0]);
  EXPECT_EQ(FindNodeByName(n.run, ""), &n.run.nodelist.Entries[0]);
}

TEST(Nodelist, LookupsFindTheFirstMatchExactly) {
  NodelistRun n;
  n.bbs.Write("NODELIST.BBS", Line("123/456", "5", "A", "First", "Ann Smith") + "\r\n" +
                                  Line("123/456", "5", "B", "Second", "Ann Smith") + "\r\n" +
                                  Line("12/3", "5", "C", "Short", "Cy") + "\r\n");

  EXPECT_EQ(FindNodeByName(n.run, "Ann Smith")->SystemName, "First");
  const AddressIndex& index = n.run.nodelist.ByAddress();
  EXPECT_EQ(index.Find("123/456")->SystemName, "First");
  // An address shorter than 7 is held with its spaces and found only with them.
  EXPECT_EQ(index.Find("12/3"), nullptr);
  EXPECT_EQ(index.Find("12/3   ")->SystemName, "Short");
  // Longer than the field, an address is in no entry; case counts in names.
  EXPECT_EQ(index.Find("123/4567"), nullptr);
  EXPECT_EQ(FindNodeByName(n.run, "ann smith"), nullptr);
}

// The address index gives the first entry of every address, as a walk of the list from its head
// would, whether it is filled as a large list is read (its table sized from the first lines and
// grown when the list has more than they promise) or made after the list is loaded.
TEST(Nodelist, AnAddressFindsItsFirstEntryHoweverItsIndexIsMade) {
  const auto address = [](int i) {
    return std::to_string(i % 12000) + "/" + std::to_string(i % 6);
  };
  std::vector<std::string> files = {Line("1/1", "5", "A", "First", "Ann") + "\r\n\r\n" +
                                    Line("1/1", "5", "A", "Second", "Bo")};
  // More than a megabyte, an address first found in the first lines or only after them, and
  // again later.
  std::string even;
  for (int i = 0; even.size() < (size_t{3} << 19); ++i) {
    even += Line(address(i), "5", "A", "S" + std::to_string(i), "Op") + "\r\n";
  }
  files.push_back(even);
  // Long first lines promise few systems: the rest are many more than the table was made for.
  std::string growing;
  for (int i = 0; growing.size() < (size_t{3} << 19); ++i) {
    const std::string sysop = i < 1000 ? std::string(200, 'x') : "Op";
    growing += Line(address(i), "5", "A", "S" + std::to_string(i), sysop) + "\n";
  }
  files.push_back(growing);
  for (size_t f = 0; f < files.size(); ++f) {
    for (const bool asRead : {true, false}) {
      NodelistRun n;
      n.bbs.Write("NODELIST.BBS", files[f]);
      n.run.nodelist.IndexAddressesAsRead = asRead;
      LoadNodelist(n.run);
      std::vector<NodelistEntry>& entries = n.run.nodelist.Entries;
      ASSERT_GT(entries.size(), 1u);
      const AddressIndex& index = n.run.nodelist.ByAddress();
      std::unordered_map<std::string, const NodelistEntry*> first;
      for (const NodelistEntry& entry : entries) first.emplace(entry.Address.String(), &entry);
      size_t wrong = 0;
      for (const auto& [text, entry] : first) wrong += index.Find(text) != entry;
      EXPECT_EQ(wrong, 0u) << "file " << f << (asRead ? " indexed as read" : "");
      for (const std::string absent : {"12000/0", "1/1 ", "1/1"}) {
        EXPECT_EQ(index.Find(absent), nullptr) << absent;
      }
    }
  }
  // Filled one address at a time, the index grows from its least size and keeps the first.
  std::vector<NodelistEntry> entries(20000);
  for (size_t i = 0; i < entries.size(); ++i) entries[i].Address.Set(address(static_cast<int>(i)));
  AddressIndex index(0);
  for (size_t i = 0; i < entries.size(); ++i) {
    index.Add(entries[i].Address.View(), static_cast<int32_t>(i));
  }
  index.Attach(entries);
  for (size_t i = 0; i < 12000; ++i) {
    EXPECT_EQ(index.Find(address(static_cast<int>(i))), &entries[i])
        << address(static_cast<int>(i));
  }
  EXPECT_EQ(index.Find("12000/0"), nullptr);
}

TEST(Nodelist, AMissingFileIsReportedAtEveryAttemptAndFindsNothing) {
  NodelistRun n;
  EXPECT_EQ(FindNodeByName(n.run, "Ann"), nullptr);
  EXPECT_EQ(FindNodeByName(n.run, "Ann"), nullptr);
  const std::string message = n.bbs.File("NODELIST.BBS") + " doesn't exist.";
  size_t reports = 0;
  for (size_t at = n.host.output.find(message); at != std::string::npos;
       at = n.host.output.find(message, at + 1)) {
    ++reports;
  }
  EXPECT_EQ(reports, 2u);
  EXPECT_FALSE(n.run.nodelist.NodelistLoaded);

  // Once the file is there, the next lookup loads it.
  n.bbs.Write("NODELIST.BBS", Line("1/1", "5", "A", "One", "Ann") + "\r\n");
  EXPECT_EQ(FindNodeByName(n.run, "Ann")->Address, "1/1    ");
}

// The yes/no question reads the list through without keeping it, and answers as the lookup of
// the loaded list does; a missing list is reported as the load reports it.
TEST(Nodelist, WhetherASysopIsListedIsAnsweredAsTheLookupWould) {
  const std::string file = Line("123/456", "5", "A", "First", "Ann Smith") + "\r\n" +
                           Line("1/1", "5", "B", "Two", "  Bob   ") + "\r\n" +
                           Line("1/2", "5", "C", "Three", "Cy_Long_Name_Of_Ei") + "TAIL\r\n";
  for (const char* name : {"Ann Smith", "ann smith", "Bob", "  Bob", "Cy_Long_Name_Of_Ei",
                           "Cy_Long_Name_Of_EiTAIL", "", "Nobody"}) {
    NodelistRun asked;
    asked.bbs.Write("NODELIST.BBS", file);
    const bool listed = NodelistHasSysop(asked.run, name);
    EXPECT_FALSE(asked.run.nodelist.NodelistLoaded) << name;
    NodelistRun loaded;
    loaded.bbs.Write("NODELIST.BBS", file);
    EXPECT_EQ(listed, FindNodeByName(loaded.run, name) != nullptr) << name;
    EXPECT_EQ(NodelistHasSysop(loaded.run, name), listed) << name;
  }
  NodelistRun missing;
  EXPECT_FALSE(NodelistHasSysop(missing.run, "Ann Smith"));
  EXPECT_NE(missing.host.output.find(missing.bbs.File("NODELIST.BBS") + " doesn't exist."),
            std::string::npos);
}

// The working indicator turns while the list is read the first time in a run and no more, so a
// question asked before the list is loaded shows what it showed when the question loaded it.
TEST(Nodelist, TheIndicatorTurnsOnlyForTheFirstReadOfTheRun) {
  std::string file;
  for (int i = 0; i < 250; ++i)
    file += Line("1/" + std::to_string(i), "5", "A", "S", "Op") + "\r\n";
  const auto outputOf = [&](const std::vector<int>& steps) {
    NodelistRun n;
    n.run.options.nowork = false;
    n.bbs.Write("NODELIST.BBS", file);
    for (const int step : steps) {
      if (step == 0) NodelistHasSysop(n.run, "Op");
      if (step == 1) LoadNodelist(n.run);
      if (step == 2) FindNodeByName(n.run, "Op");
    }
    return n.host.output;
  };
  const std::string loadedFirst = outputOf({1, 0, 0, 2});
  ASSERT_NE(loadedFirst, "");  // the indicator did turn
  EXPECT_EQ(outputOf({0, 0, 1, 2}), loadedFirst);
  EXPECT_EQ(outputOf({0, 2, 0}), loadedFirst);
}

TEST(Nodelist, StatisticsGoBackToTheirStartValues) {
  NodelistRun n;
  n.bbs.Write("NODELIST.BBS", Line("1/1", "5", "A", "One", "Ann") + "\r\n");
  ASSERT_NE(FindNodeByName(n.run, "Ann"), nullptr);
  ResetNodeStatistics(n.run);
  ASSERT_EQ(n.run.nodelist.Stats.size(), 1u);
  NodeStatistics& stats = n.run.nodelist.Stats[0];
  stats.InboundCalls = 70000;
  stats.ProgramCode.Set("FD");
  ResetNodeStatistics(n.run);
  EXPECT_EQ(stats.InboundCalls, 0);
  EXPECT_EQ(stats.ProgramCode, "---");
  EXPECT_EQ(stats.RemoteIdentity, "         ");
}

}  // namespace
}  // namespace vexa::netmail
