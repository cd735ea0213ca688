/*
 * Collects a download in a temporary file, chunk by chunk, and moves it into place with renames
 * when write() gets null data. The constructor decides whether the name is accepted; after a
 * refusal no file is touched. A failed append is remembered in failed_ and ends the download,
 * because a later chunk would leave a gap in the file.
 */
#include "shell/ReplaceFile.h"

#include "platform/dos/DosFiles.h"
#include "platform/dos/DosPath.h"
#include "service/PageTraffic.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

const char replaceOpenFailed[] = "Unable to open temporary file";
const char replaceWriteFailed[] = "Error writing temporary file";
const char replaceRenameFailed[] = "Unable to rename original file";
const char replaceRecoverFailed[] = "Cannot recover original file";
const char replaceSwapFailed[] = "Cannot rename temporary file";
const char replaceNameRefused[] = "File name refused";

namespace {

// "nul" in any case and with any extension is the null device on this platform.
bool isDeviceName(const char* name) {
    // "NUL" and "nul.txt" match; "null" does not, since its fourth character is neither the end
    // nor a dot.
    return strncasecmp(name, "nul", 3) == 0 && (name[3] == '\0' || name[3] == '.');
}

// An existing directory is refused too, because commit() would otherwise rename it aside like an
// old file.
bool isDownloadName(const char* name) {
    return isPlainFileName(name) && std::strlen(name) <= ReplaceFile::kMaxName &&
           !isDeviceName(name) && platform::fileKind(name) != platform::FileKind::Directory;
}

} // namespace

char* changeExtension(const char* path, const char* extension, char* out) {
    std::snprintf(out, 256, "%s", path ? path : "");
    // Scans back to the nearest dot or separator. For "page.htm" the scan stops at 5, just after
    // the dot, and "dnl" overwrites "htm". For "a.b\page" it stops at the backslash, so the
    // folder's dot does not count and ".dnl" is appended.
    std::size_t length = std::strlen(out);
    std::size_t at = length;
    while (at > 0 && !std::strchr("\\/:.", out[at - 1]))
        --at;
    if (at > 0 && out[at - 1] == '.')
        std::snprintf(out + at, 256 - at, "%s", extension);
    else
        std::snprintf(out + length, 256 - length, ".%s", extension);
    return out;
}

ReplaceFile::ReplaceFile(const char* target) {
    std::snprintf(name_, sizeof name_, "%s", target ? target : "");
    changeExtension(name_, "dnl", temporary_);
    // The test is on the target as given, not on the copy in name_, so an overlong name is refused
    // rather than cut short.
    if (!target || !isDownloadName(target)) {
        refused_ = true;
        message_ = replaceNameRefused;
        return;
    }
    platform::removeFile(temporary_);
}

ReplaceFile::~ReplaceFile() {
    if (!refused_) platform::removeFile(temporary_);
}

int ReplaceFile::write(const void* data, std::int32_t n) {
    if (refused_) return fail(replaceNameRefused);
    if (failed_) {
        platform::removeFile(temporary_); // a broken download is never committed
        return -1;
    }
    return data ? append(data, n) : commit();
}

int ReplaceFile::fail(const char* text) {
    message_ = text;
    return -1;
}

int ReplaceFile::append(const void* data, std::int32_t n) {
    // Owner read and write: a downloaded file is data, never made a program.
    int fd = ::open(platform::hostPath(temporary_).c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        failed_ = true;
        return fail(replaceOpenFailed);
    }
    const char* bytes = static_cast<const char*>(data);
    std::int32_t done = 0;
    // One call may take only part of the data: if 600 of 1000 bytes go out, the next call starts
    // at byte 600 with 400 left.
    while (n > 0 && done < n) {
        ssize_t put = ::write(fd, bytes + done, static_cast<std::size_t>(n - done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;
        done += static_cast<std::int32_t>(put);
    }
    // close() can be the first to report a failed write, so its result counts as well.
    bool closed = ::close(fd) == 0;
    if (n < 0 || done < n || !closed) {
        failed_ = true;
        return fail(replaceWriteFailed);
    }
    return 0;
}

int ReplaceFile::commit() {
    char oldName[256];
    changeExtension(name_, "old", oldName);
    // One previous version is kept: the backup from an earlier commit goes before the present
    // target takes its name.
    platform::removeFile(oldName);
    // Each name is looked up once, before anything moves: the target keeps the spelling it has.
    const std::string target = platform::hostPath(name_);
    const std::string old = platform::hostPath(oldName);
    const std::string temporary = platform::hostPath(temporary_);
    bool hadOriginal = true;
    if (std::rename(target.c_str(), old.c_str()) != 0) {
        // ENOENT means there is no target yet, as on a first download; any other error stops
        // before the target has moved.
        if (errno != ENOENT) return fail(replaceRenameFailed);
        hadOriginal = false;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        // Put the previous version back; there is none to put back after a first download.
        if (hadOriginal && std::rename(old.c_str(), target.c_str()) != 0)
            return fail(replaceRecoverFailed);
        return fail(replaceSwapFailed);
    }
    return 1;
}
