/*
 * Carries out file operations on DOS paths, translating each path with hostPath just before the
 * system call. New contents go through a temporary file and a rename, so a reader sees either the
 * old file or the whole new one.
 */
#include "platform/dos/DosFiles.h"

#include "platform/dos/DosPath.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// umask() tells the old mask only while setting a new one, so the second call puts it back.
mode_t currentUmask() {
    mode_t old = umask(0);
    umask(old);
    return old;
}

// write() may take only part of the bytes, so the loop goes on from done; a call interrupted by a
// signal is repeated.
bool writeAll(int fd, std::string_view bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

FILE* openFile(std::string_view dosPath, const char* mode) {
    return std::fopen(hostPath(dosPath).c_str(), mode);
}

FileKind fileKind(std::string_view dosPath) {
    struct stat st;
    if (stat(hostPath(dosPath).c_str(), &st) != 0) return FileKind::Missing;
    return S_ISDIR(st.st_mode) ? FileKind::Directory : FileKind::File;
}

bool isReadable(std::string_view dosPath) {
    FILE* f = openFile(dosPath, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

int makeDirectory(std::string_view dosPath) {
    return mkdir(hostPath(dosPath).c_str(), 0777);
}

int removeFile(std::string_view dosPath) {
    if (isNullDevice(dosPath)) { // a device, not a file: never unlink it
        errno = ENOENT;
        return -1;
    }
    int result = unlink(hostPath(dosPath).c_str());
    if (result != 0 && errno == ENOTDIR)
        errno = ENOENT; // a file in the way of the path: DOS finds no such file
    return result;
}

bool replaceFileContents(std::string_view dosPath, std::string_view bytes) {
    std::string target = hostPath(dosPath);
    // A rename would put a plain file in the device's place, so the write simply counts as done.
    if (target == "/dev/null") return true;

    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // rename() cannot cross file systems, hence the same folder: "/d/a.txt" gives the template
    // "/d/.a.txt.XXXXXX".
    std::string temp = folder + "." + name + ".XXXXXX";

    int fd = mkstemp(temp.data());
    if (fd < 0) return false;

    struct stat old;
    // mkstemp creates the file as 0600, so a new file gets what a plain create would give, 0644
    // under umask 022.
    mode_t mode =
        stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~currentUmask());
    bool ok = fchmod(fd, mode) == 0 && writeAll(fd, bytes) && fsync(fd) == 0;
    // close() stands first so that the descriptor is released even when an earlier step failed.
    ok = (close(fd) == 0) && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

// Shifting the read bits right by two puts each on its execute bit: a target of 0640 under umask
// 022 gains 0110 and becomes 0750.
void copyExecutableBit(FILE* source, FILE* target) {
    struct stat from, to;
    if (fstat(fileno(source), &from) != 0 || !(from.st_mode & S_IXUSR)) return;
    if (fstat(fileno(target), &to) != 0 || !S_ISREG(to.st_mode)) return;
    // Executable wherever it is readable, as far as the umask allows.
    mode_t wanted = to.st_mode | (((to.st_mode & 0444) >> 2) & ~currentUmask());
    if (wanted != to.st_mode) fchmod(fileno(target), wanted & 07777);
}

} // namespace platform
