// What PathMap and the file search ask of the host's file system; each host has its own.
#pragma once

#include <string>

namespace vexa::platform {

// True when the host path names an entry (a link counts as itself).
bool HostEntryExists(const std::string& hostPath);
// True when the host path names an entry, a link followed to what it names.
bool HostPathExists(const std::string& hostPath);

// The entry of the directory whose name equals the element ignoring case; the element itself
// when there is none, or when the host's names ignore case already.
std::string MatchIgnoringCase(const std::string& directory, const std::string& element);

// Where drive X: is when VEXA_DRIVE_X names no directory: the root "/" on POSIX, the real drive
// X: on Windows.
std::string UnmappedDriveRoot(char letter);

}  // namespace vexa::platform
