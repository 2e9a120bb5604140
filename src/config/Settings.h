// The system's own settings, one field per VEXA.CNF key and named as the key, with the
// repeatable entries. Lists take each new entry at the head, so they hold their entries in the
// reverse of the order read, and a search finds the entry read last first.
#pragma once

#include <cstdint>
#include <forward_list>
#include <optional>
#include <string>
#include <vector>

#include "dates/Today.h"

namespace vexa::config {

struct FileRatioEntry {
  bool IsTrougher = false;
  char Level = '?';  // '?' = not given
  int16_t FileRatio = 0;
  int16_t ByteRatio = 0;
  char ToLevel = '?';
  std::string Message;  // at most 12
};

struct DefineEntry {
  std::string DefineName;   // at most 16
  std::string DefineValue;  // at most 255
};

struct StampEntry {
  std::string StampName;  // at most 16
  std::string StampText;  // at most 80
};

constexpr int kSettingTextMax = 80;
constexpr int kLongTextMax = 255;  // Define values, and a line as read from the file
constexpr int kNameMax = 30;
constexpr int kDefineNameMax = 16;
constexpr int kMessageWordMax = 12;

// A line of the file that the reader could not use (or not wholly), as read, with its number
// from 1.
struct BadSettingsLine {
  int number = 0;
  std::string text;
};

struct Settings {
  std::string BoardName = "Quendry's Lair";
  std::string Country = "the United Kingdom";
  std::string LogTotalsTitle = "Summary of current log";
  std::string WorkingStates = "|/-\\";
  std::string WorkingColour = "WWWW";
  std::string Postman = "Postman Pat";
  bool USdate = false;
  bool PauseTimer = true;
  std::string EchoString = "echo";
  std::string MailDrive;
  std::string LogBodge = "***";
  std::string PhoneText = "The phone phone number must be a full 9 digits";
  int16_t MinPhoneLen = 9;
  int16_t MinPasswordLen = 5;
  int16_t PauseWait = 0;
  int16_t LastN = 10;
  int16_t VerifyOdds = 10;
  int16_t VerifyTries = 3;
  int16_t DataBaseFormat = 1;
  dates::MinuteStamp TimeStamp = 0;
  dates::MinuteStamp LastScan = 0;
  std::string DegradeLevel;
  char Pause = 'R';  // 'E' Enter, 'S' Space, any other letter a random letter

  std::forward_list<std::string> NonSysopList;
  std::forward_list<FileRatioEntry> FileRatioList;
  std::forward_list<DefineEntry> DefineList;
  std::forward_list<StampEntry> StampList;
  const StampEntry* SelectedStamp = nullptr;
  // Lines of the file that were reported and set nothing, whole as they stand in the file: the
  // write-back keeps them where they were, so the sysop can mend them. Lines of nothing but
  // spaces hold nothing to mend and are not kept.
  std::vector<BadSettingsLine> UnusableLines;
};

// What the write-back keeps of VEXA.CNF as the run read it at start.
struct SettingsRead {
  Settings values;                   // the single values it gave (the lists are not kept)
  std::optional<std::string> bytes;  // the whole file, when it was there and read whole
  std::string text;                  // the file as the write-back writes it when nothing changed
};

// Calls visit with a pointer to every single-valued member of Settings (each setting that is
// written back, the lists aside): the write-back compares and copies them through this one list.
template <typename Visit>
void ForEachSingleValue(Visit&& visit) {
  visit(&Settings::BoardName);
  visit(&Settings::Country);
  visit(&Settings::LogTotalsTitle);
  visit(&Settings::WorkingStates);
  visit(&Settings::WorkingColour);
  visit(&Settings::Postman);
  visit(&Settings::USdate);
  visit(&Settings::PauseTimer);
  visit(&Settings::EchoString);
  visit(&Settings::MailDrive);
  visit(&Settings::LogBodge);
  visit(&Settings::PhoneText);
  visit(&Settings::MinPhoneLen);
  visit(&Settings::MinPasswordLen);
  visit(&Settings::PauseWait);
  visit(&Settings::LastN);
  visit(&Settings::VerifyOdds);
  visit(&Settings::VerifyTries);
  visit(&Settings::DataBaseFormat);
  visit(&Settings::TimeStamp);
  visit(&Settings::LastScan);
  visit(&Settings::DegradeLevel);
  visit(&Settings::Pause);
}

}  // namespace vexa::config
