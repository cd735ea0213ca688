/*
 * Wraps getcwd and chdir, turning errno into a readable reason; DOS folders are mapped with
 * hostPath and then take the same route as host folders.
 */
#include "platform/proc/WorkingDirectory.h"

#include "platform/dos/DosPath.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace platform {

bool currentDirectory(std::string& hostFolder, std::string& error) {
    char buf[PATH_MAX];
    // On failure hostFolder keeps its old value.
    if (!::getcwd(buf, sizeof buf)) {
        error = std::string("current directory: ") + std::strerror(errno);
        return false;
    }
    hostFolder = buf;
    return true;
}

bool enterHostFolder(const std::string& hostFolder, std::string& error) {
    // Changes the directory of the whole process, so later relative paths resolve against it.
    if (::chdir(hostFolder.c_str()) != 0) {
        error = hostFolder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool enterDosFolder(std::string_view dosFolder, std::string& error) {
    if (dosFolder.empty()) {
        error = "no folder named";
        return false;
    }
    return enterHostFolder(hostPath(dosFolder), error);
}

} // namespace platform
