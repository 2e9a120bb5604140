// Raw mode for the terminals the program reads keys from, restored on every way out: normal
// end, atexit, the signals that end the run (SIGINT, SIGTERM, SIGQUIT, an abort, a fault ...)
// and the one that hangs up the line (SIGHUP).
#pragma once

#include <string>

namespace vexa::platform {

// Puts the terminal on fd in raw mode (no echo, no line editing, no signals from keys, no
// output processing: the program writes CR LF itself). False when fd is not a terminal.
bool EnterRawMode(int fd);

// Puts every terminal back as it was found. Safe to call more than once and from a signal.
void RestoreTerminals();

// Drops the saved modes once they are restored and the descriptors are about to close, so that
// a later restore (atexit, a signal) cannot reach a descriptor reused for another file.
void ForgetTerminals();

// True when both descriptors reach one terminal, also when one of them is /dev/tty.
bool SameTerminal(int a, int b);

// Installs the signal handlers once: SIGPIPE and SIGXFSZ ignored (a broken line and a write past
// the file-size limit fail as writes); every signal that ends a process by default
// (SIGINT, SIGTERM, SIGQUIT, SIGABRT, the fault signals, SIGALRM, SIGUSR1 ...) restores the
// terminals and ends the process by the same signal; SIGHUP restores them and marks the hang-up.
// A signal that was ignored at start is left ignored.
// Returns the read end of a pipe that becomes readable when a hang-up came.
int InstallSignalHandlers();

// True once a SIGHUP came.
bool HangUpReceived();

// The temporary file that an ending signal, or an end of the process that skips its clean-up,
// removes before the process ends (one at a time; the path is copied). Forget takes it back once
// the file is renamed or removed. Both are safe beside a signal handler and another thread.
void NoteTemporary(const std::string& path);
void ForgetTemporary();
// Removes the noted temporary file, if any: from a signal handler too.
void RemoveNotedTemporary();

}  // namespace vexa::platform
