/*
 * Turns DOS paths into host paths, and the running program's host path into a DOS one. A drive
 * letter resolves through one shared table, filled on first use: the folder from setDriveRoot
 * wins, then the environment's, then the start directory. hostPath and isNullDevice share one
 * parser, which settles the drive, "." and ".." without looking the names up; hostPath then walks
 * the parts and matches each against the disk.
 */
#include "platform/dos/DosPath.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <optional>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

constexpr int kDrives = 26;

// Host folders by drive, with index 0 for A:. An empty string means that nothing is set.
struct DriveTable {
    bool loaded = false;
    std::string startDir;
    std::array<std::string, kDrives> fromEnv;
    std::array<std::string, kDrives> overrides;
};

DriveTable& table() {
    static DriveTable t;
    return t;
}

std::string absolute(const std::string& path, const std::string& base) {
    if (!path.empty() && path[0] == '/') return path;
    return base + "/" + path;
}

// Fills the table once, so a later change of the current directory does not move the drives.
// Relative folders are made absolute against the start directory for the same reason.
DriveTable& loaded() {
    DriveTable& t = table();
    if (t.loaded) return t;
    char buf[PATH_MAX];
    t.startDir = getcwd(buf, sizeof buf) ? buf : ".";
    for (int i = 0; i < kDrives; ++i) {
        char name[] = "PARLOMEX_DRIVE_A";
        // sizeof counts the closing zero, so the name's last letter sits at sizeof name - 2.
        name[sizeof name - 2] = static_cast<char>('A' + i);
        const char* v = std::getenv(name);
        t.fromEnv[i] = (v && *v) ? absolute(v, t.startDir) : std::string();
    }
    t.loaded = true;
    return t;
}

int driveIndex(char letter) {
    // The character functions are undefined for negative values, which a plain char may hold.
    unsigned char c = static_cast<unsigned char>(letter);
    if (!std::isalpha(c)) return -1;
    return std::toupper(c) - 'A';
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

bool hasDrive(std::string_view p) {
    return p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':';
}

// Accepts "nul", "NUL" and "nul.txt" but not "null": after the three letters the name must end or
// go on with a dot.
bool isNulName(const std::string& component) {
    if (component.size() < 3 || strncasecmp(component.c_str(), "nul", 3) != 0) return false;
    return component.size() == 3 || component[3] == '.';
}

// lstat does not follow links, so a dangling link counts as existing and keeps its typed spelling.
bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of the folder whose name matches ignoring case, if any.
std::optional<std::string> findIgnoringCase(const std::string& folder, const std::string& name) {
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            // Several spellings: take the smallest, so the choice is stable.
            if (!found || std::strcmp(e->d_name, found->c_str()) < 0) found = e->d_name;
        }
    }
    closedir(d);
    return found;
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// An unresolvable path gives an empty string, which depthBelow takes as a root that holds nothing.
std::string canonical(const std::string& path) {
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

// Components of `path` below `root`, or -1 when root does not hold it (both canonical).
int depthBelow(const std::string& path, const std::string& root) {
    if (root.empty()) return -1;
    // A canonical path has one slash per component, so "/a/b" has depth 2; "/" itself has a slash
    // but depth 0.
    if (root == "/")
        return static_cast<int>(std::count(path.begin(), path.end(), '/')) - (path == "/");
    if (path.compare(0, root.size(), root) != 0) return -1;
    if (path.size() == root.size()) return 0;
    // Without this check "/home/ab" would count as lying below "/home/a".
    if (path[root.size()] != '/') return -1;
    // For path "/c/x/y" and root "/c" the rest is "/x/y", whose two slashes give depth 2.
    return static_cast<int>(
        std::count(path.begin() + static_cast<long>(root.size()), path.end(), '/'));
}

// How many folders the current directory lies below the root of its drive:
// C: when C:'s folder holds it, else the drive whose folder holds it most
// closely; 0 when none does.
int currentDepth() {
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return 0;
    std::string cwd = buf;
    // C: is the current drive when it holds the current directory.
    int depth = depthBelow(cwd, canonical(driveRoot('C')));
    if (depth >= 0) return depth;
    // The smallest depth belongs to the closest root. Unmapped letters take part too, with the
    // start directory as their root.
    for (int i = 0; i < kDrives; ++i) {
        int d = depthBelow(cwd, canonical(driveRoot(static_cast<char>('A' + i))));
        if (d >= 0 && (depth < 0 || d < depth)) depth = d;
    }
    return depth < 0 ? 0 : depth;
}

} // namespace

std::string driveRoot(char letter) {
    int i = driveIndex(letter);
    if (i < 0) return {};
    DriveTable& t = loaded();
    if (!t.overrides[i].empty()) return t.overrides[i];
    if (!t.fromEnv[i].empty()) return t.fromEnv[i];
    return t.startDir;
}

void setDriveRoot(char letter, const std::string& hostFolder) {
    int i = driveIndex(letter);
    if (i < 0) return;
    DriveTable& t = loaded();
    // An empty folder clears only the override, so a mapping from the environment shows through
    // again.
    t.overrides[i] = hostFolder.empty() ? std::string() : absolute(hostFolder, t.startDir);
}

bool isDriveMapped(char letter) {
    int i = driveIndex(letter);
    if (i < 0) return false;
    DriveTable& t = loaded();
    return !t.overrides[i].empty() || !t.fromEnv[i].empty();
}

void resetDriveRoots() {
    table() = DriveTable();
}

namespace {

// A DOS path taken apart: the host folder it starts from and its components
// with "." and ".." resolved.
struct DosComponents {
    std::string base; // empty: the current directory
    bool rooted = false;
    std::vector<std::string> parts;
};

// The first "above" entries of parts are the ".." that a relative path keeps, so a further ".."
// may remove only what follows them. When the current directory lies two levels deep, "..\..\..\a"
// gives "..", ".." and "a"; "x\..\a" gives just "a".
DosComponents components(std::string_view dosPath) {
    DosComponents c;
    std::string_view rest = dosPath;
    if (hasDrive(dosPath)) {
        c.base = driveRoot(dosPath[0]);
        rest = dosPath.substr(2);
        c.rooted = true; // each drive's current directory is its root
    } else if (!rest.empty() && isSeparator(rest[0])) {
        c.base = driveRoot('C');
        c.rooted = true;
    }

    std::vector<std::string>& parts = c.parts;
    int above = 0; // ".." kept in front of a relative path
    int room = -1; // how many it may have; -1 until needed
    size_t pos = 0;
    // A trailing or doubled separator yields an empty part, which is dropped below. The <= lets an
    // empty path through once, with no parts as the result.
    while (pos <= rest.size()) {
        size_t end = pos;
        while (end < rest.size() && !isSeparator(rest[end]))
            ++end;
        std::string part(rest.substr(pos, end - pos));
        if (part == "..") {
            // Above a drive's root there is nothing, as on DOS: ".." stops there.
            if (static_cast<int>(parts.size()) > above) {
                parts.pop_back();
            } else if (!c.rooted) {
                // Measuring the depth resolves drive roots on disk, so it waits until a ".."
                // reaches the front and is done at most once per path.
                if (room < 0) room = currentDepth();
                if (above < room) {
                    parts.push_back(part);
                    ++above;
                }
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        pos = end + 1;
    }
    return c;
}

} // namespace

bool isNullDevice(std::string_view dosPath) {
    DosComponents c = components(dosPath);
    return !c.parts.empty() && isNulName(c.parts.back());
}

std::string hostPath(std::string_view dosPath) {
    DosComponents c = components(dosPath);
    const std::vector<std::string>& parts = c.parts;
    bool rooted = c.rooted;
    // Decided before any lookup, so "c:\missing\nul" is the null device even when the folder does
    // not exist.
    if (!parts.empty() && isNulName(parts.back())) return "/dev/null";

    std::string path = c.base;
    bool resolving = true;
    for (const std::string& part : parts) {
        std::string exact = join(path, part);
        if (resolving && part != ".." && !exists(exact)) {
            if (auto other = findIgnoringCase(path, part)) {
                path = join(path, *other);
                // The folder exists under its other spelling, so resolving stays true and the
                // parts below it are looked up as well.
                continue;
            }
            resolving = false; // nothing below a missing folder exists either
        }
        path = exact;
    }
    // A relative path without parts, such as "" or "a\..", means the current directory.
    if (path.empty()) return rooted ? "/" : ".";
    return path;
}

std::string programPath(const char* argv0) {
    std::string arg = argv0 ? argv0 : "";
    if (hasDrive(arg)) return arg;

    char buf[PATH_MAX];
    std::string exe;
    // /proc names the executable itself; argv[0] is only the fallback, resolved if possible and
    // else taken as typed.
    if (realpath("/proc/self/exe", buf))
        exe = buf;
    else if (!arg.empty() && realpath(arg.c_str(), buf))
        exe = buf;
    else
        exe = arg;

    // The mapped drive with the longest root that holds the program.
    int best = -1;
    size_t bestLength = 0;
    std::string bestRest;
    for (int i = 0; i < kDrives; ++i) {
        char letter = static_cast<char>('A' + i);
        if (!isDriveMapped(letter)) continue;
        std::string root = driveRoot(letter);
        // The program's path normally has its links resolved, so the root needs the same or a link
        // in it would hide the match.
        if (realpath(root.c_str(), buf)) root = buf;
        if (root.size() > 1 && root.back() == '/') root.pop_back();
        // Root "/usr" holds "/usr/bin/x" but not "/usrlocal/x". Root "/" is its own separator, so
        // no further slash is asked for.
        bool under = exe.size() > root.size() && exe.compare(0, root.size(), root) == 0 &&
                     (exe[root.size()] == '/' || root == "/");
        // Strictly longer, so of two drives with the same root the earlier letter wins.
        if (under && (best < 0 || root.size() > bestLength)) {
            best = i;
            bestLength = root.size();
            // Drops the root and the slash after it: "/usr/bin/x" under "/usr" leaves "bin/x".
            // Under "/" only that one slash goes.
            bestRest = exe.substr(root == "/" ? 1 : root.size() + 1);
        }
    }

    std::string letter;
    std::string rest;
    if (best >= 0) {
        letter = std::string(1, static_cast<char>('A' + best));
        rest = bestRest;
    } else {
        size_t slash = exe.rfind('/');
        std::string folder = slash == std::string::npos ? "." : exe.substr(0, slash);
        if (folder.empty()) folder = "/";
        rest = slash == std::string::npos ? exe : exe.substr(slash + 1);
        for (char c = 'D'; c <= 'Z'; ++c) {
            if (!isDriveMapped(c)) {
                // The mapping is stored so that hostPath can lead the returned DOS path back to
                // this folder.
                setDriveRoot(c, folder);
                letter = std::string(1, c);
                break;
            }
        }
        if (letter.empty()) return exe; // every drive is taken: nothing sensible to offer
    }
    for (char& c : rest)
        if (c == '/') c = '\\';
    return letter + ":\\" + rest;
}

} // namespace platform
