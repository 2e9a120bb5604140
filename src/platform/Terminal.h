// Raw mode for the terminals the program reads keys from, restored on every way out: normal
// end, atexit, and the signals that end the run (SIGINT, SIGTERM) or hang up the line (SIGHUP).
#pragma once

namespace vexa::platform {

// Puts the terminal on fd in raw mode (no echo, no line editing, no signals from keys, no
// output processing: the program writes CR LF itself). False when fd is not a terminal.
bool EnterRawMode(int fd);

// Puts every terminal back as it was found. Safe to call more than once and from a signal.
void RestoreTerminals();

// Installs the signal handlers once: SIGPIPE ignored; SIGINT and SIGTERM restore the terminals
// and end the process by the same signal; SIGHUP restores them and marks the hang-up.
// Returns the read end of a pipe that becomes readable when a hang-up came.
int InstallSignalHandlers();

// True once a SIGHUP came.
bool HangUpReceived();

}  // namespace vexa::platform
