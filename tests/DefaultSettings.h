// VEXA.CNF as a run writes it where there was none: every setting at its default, in the order
// the program writes them.
#pragma once

#include <string>

namespace vexa::testing {

inline const std::string kDefaultSettingsFile =
    "BoardName = 'Quendry's Lair'\r\n"
    "Country = 'the United Kingdom'\r\n"
    "LogTotalsTitle = 'Summary of current log'\r\n"
    "WorkingStates = '|/-\\'\r\n"
    "WorkingColour = 'WWWW'\r\n"
    "Postman = 'Postman Pat'\r\n"
    "USdate = False\r\n"
    "PauseTimer = True\r\n"
    "EchoString = 'echo'\r\n"
    "MailDrive = ''\r\n"
    "LogBodge = '***'\r\n"
    "PhoneText = 'The phone phone number must be a full 9 digits'\r\n"
    "MinPhoneLen = 9\r\n"
    "MinPasswordLen = 5\r\n"
    "PauseWait = 0\r\n"
    "LastN = 10\r\n"
    "VerifyOdds = 10\r\n"
    "VerifyTries = 3\r\n"
    "DataBaseFormat = 1\r\n"
    "DegradeLevel = ''\r\n"
    "Pause = 'Random'\r\n";

}  // namespace vexa::testing
