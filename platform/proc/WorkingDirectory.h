#pragma once
// The program's current directory, as the DOS run time's current drive and directory: a DOS
// folder is entered through the drive mapping (its drive letter names the drive's host folder,
// so entering it also makes that drive current), and the host folder remembered before is
// entered again afterwards.

#include <string>
#include <string_view>

namespace platform {

// False with a reason when the current directory cannot be named.
bool currentDirectory(std::string& hostFolder, std::string& error);
// Enters a DOS folder ("D:\GAMES\X", "GAMES\X", "\GAMES"); false with a reason.
bool enterDosFolder(std::string_view dosFolder, std::string& error);
// Enters a host folder named by currentDirectory; false with a reason.
bool enterHostFolder(const std::string& hostFolder, std::string& error);

} // namespace platform
