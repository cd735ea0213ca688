#pragma once
// DOS paths on a Linux host. Programs keep every path in its DOS form (that is
// what they show the user) and translate only at the file-system call.
//
// Drive X: is the host folder named by PARLOMEX_DRIVE_X, else the current
// directory as it was when the drives were first used. "\" and "/" both
// separate components; a rooted path without a drive is on drive C:. A name
// that does not exist as typed is looked up case-insensitively; a last
// component "nul" (any case, any extension) is the null device.

#include <string>
#include <string_view>

namespace platform {

// Host folder of a drive letter (either case); empty for a non-letter.
std::string driveRoot(char letter);

// Maps a drive to a host folder for the rest of the run; an empty folder
// drops the mapping again.
void setDriveRoot(char letter, const std::string& hostFolder);

// True when the drive was named by the environment or by setDriveRoot.
bool isDriveMapped(char letter);

// Forgets every setDriveRoot and reads the environment and the current
// directory afresh (for tests that change them).
void resetDriveRoots();

// The host path for a DOS path. ".." never leaves a drive's folder: a path
// with a drive or a leading separator stops at that drive's root; a relative
// one stops at the root of the drive of the current directory (C: when C:'s
// folder holds it, else the drive whose folder holds it most closely, else
// the current directory itself).
std::string hostPath(std::string_view dosPath);

// True when the path names the null device.
bool isNullDevice(std::string_view dosPath);

// The running program as a DOS path "X:\dir\name". An argv[0] that already
// has a drive letter is taken as it is; otherwise the executable is placed on
// the mapped drive that holds it, or, when none does, its folder becomes the
// root of the first unmapped drive from D: on.
std::string programPath(const char* argv0);

} // namespace platform
