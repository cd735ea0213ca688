/*
 * Asks for an installation folder, reads the file list beside the program and copies its entries
 * in list order. installMain validates the answer, creates or confirms the folder and parses the
 * whole list before the first copy, so a malformed line stops the run with nothing copied. List
 * order matters: an entry with append 0 deletes its target and starts it afresh, while a non-zero
 * one adds to what is already there. The helpers return 0 on failure, which installMain turns into
 * exit code 1.
 */
#include "tools/install/Install.h"

#include "platform/dos/DosFiles.h"
#include "platform/dos/DosPath.h"
#include "tools/console/Console.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <string_view>

namespace {

constexpr size_t kCopyBlock = 16384;

// The cast matters because isspace is undefined for negative values, which a plain char above 127
// can have.
bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

void skipBlanks(const std::string& s, size_t& pos) {
    while (pos < s.size() && isBlank(s[pos]))
        ++pos;
}

// Leaves pos just behind the word, ready for the next scan. At the end of the line the word comes
// out empty and the result is false.
bool scanWord(const std::string& s, size_t& pos, std::string& word) {
    skipBlanks(s, pos);
    size_t start = pos;
    while (pos < s.size() && !isBlank(s[pos]))
        ++pos;
    word = s.substr(start, pos - start);
    return !word.empty();
}

// As scanf's %d, saturating instead of overflowing.
bool scanInt(const std::string& s, size_t& pos, int& value) {
    // Text without a digit after the optional sign fails and leaves value unset. Scanning stops at
    // the first non-digit, so "12x" gives 12 with pos on the x.
    skipBlanks(s, pos);
    size_t p = pos;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    if (p >= s.size() || !std::isdigit(static_cast<unsigned char>(s[p]))) return false;
    long long v = 0;
    while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) {
        // Digits beyond the int range are still consumed but no longer added. The last accepted
        // step starts from at most 2147483647, so v stays near 21 billion at most and cannot
        // overflow a long long.
        if (v <= INT_MAX) v = v * 10 + (s[p] - '0');
        ++p;
    }
    if (negative) v = -v;
    value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
    pos = p;
    return true;
}

// A target must name a file inside the installation folder: no way up or out,
// and no device name, which names no file or folder in any place.
bool isContainedPath(const std::string& path) {
    if (path.empty() || isSeparator(path[0])) return false;
    // Refuses drive forms without a separator too, such as "c:name".
    if (path.size() >= 2 && path[1] == ':') return false;
    bool named = false; // a component other than "." (else it is the folder itself)
    size_t start = 0;
    // Checks each component by itself, so "a\..\b" fails while a name such as "a..b" passes. The
    // loop also runs with start equal to the size, where a trailing separator yields an empty
    // component that is ignored.
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        std::string_view part(path.data() + start, end - start);
        if (part == ".." || platform::isNullDevice(part)) return false;
        if (!part.empty() && part != ".") named = true;
        start = end + 1;
    }
    return named;
}

// Reads one line of the list into line; false at end of file. Sets tooLong
// when the line has more than kMaxListLine characters.
bool readListLine(FILE* f, std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    int c = std::fgetc(f);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        // Room for one character over the limit lets 255 characters plus a CR through; the CR is
        // removed before the final length check.
        if (line.size() <= kMaxListLine)
            line.push_back(static_cast<char>(c));
        else
            tooLong = true;
        c = std::fgetc(f);
    }
    if (!tooLong && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxListLine) tooLong = true;
    return true;
}

// A folder that is already there counts as success, which lets makeDirectoryPath run over existing
// parents.
int testOrCreate(const std::string& path) {
    switch (platform::fileKind(path)) {
    case platform::FileKind::Directory:
        return 1;
    case platform::FileKind::File:
        std::fprintf(stderr, "\"%s\" exists but is not a directory.\n", path.c_str());
        return 0;
    case platform::FileKind::Missing:
        break;
    }
    if (platform::makeDirectory(path) != 0) {
        std::fprintf(stderr, "Unable to create directory \"%s\".\n", path.c_str());
        return 0;
    }
    return 1;
}

// True for an empty string as well, so just pressing return selects the default folder.
bool isAllBlank(const std::string& s) {
    for (char c : s)
        if (!isBlank(c)) return false;
    return true;
}

bool hasBlank(const std::string& s) {
    for (char c : s)
        if (isBlank(c)) return true;
    return false;
}

} // namespace

// Parses into a local entry, so the caller's one changes only on success. Text after the fourth
// field is ignored.
bool parseFileEntry(const std::string& line, FileEntry& entry) {
    size_t pos = 0;
    FileEntry e;
    if (!scanWord(line, pos, e.source) || !scanWord(line, pos, e.target) ||
        !scanInt(line, pos, e.disk) || !scanInt(line, pos, e.append))
        return false;
    if (e.source.size() > kMaxEntryName || e.target.size() > kMaxEntryName) return false;
    if (!isContainedPath(e.target)) return false;
    entry = e;
    return true;
}

int readFileList(const std::string& programDirectory, std::vector<FileEntry>& entries) {
    std::string listPath = programDirectory + "\\PXFILES";
    FILE* f = platform::openFile(listPath, "rb");
    if (!f) {
        std::fprintf(stderr, "Unable to open Parlomex file list \"%s\".\n", listPath.c_str());
        return 0;
    }
    std::string line;
    bool tooLong = false;
    int number = 0;
    while (readListLine(f, line, tooLong)) {
        ++number;
        // An overlong line is an error even when it starts with '#'.
        if (!tooLong && (line.empty() || line[0] == '#')) continue;
        FileEntry entry;
        if (tooLong || !parseFileEntry(line, entry)) {
            std::fprintf(stderr, "Unable to read Parlomex file list, line %d.\n", number);
            std::fclose(f);
            return 0;
        }
        // On a later bad line the entries gathered so far stay in the vector, so the caller must
        // go by the return value.
        entries.push_back(entry);
    }
    std::fclose(f);
    return 1;
}

int isFloppyDrive(const std::string& path) {
    if (path.empty()) return 0;
    char c = path[0];
    return c == 'A' || c == 'a' || c == 'B' || c == 'b';
}

// Works from left to right so that each parent exists before its child. For "C:\a/b" the separator
// after the colon is skipped, "C:\a" is tested or created, the slash becomes a backslash, and
// "C:\a\b" comes last.
int makeDirectoryPath(const std::string& path) {
    std::string p = path;
    for (size_t i = 1; i < p.size(); ++i) {
        if (!isSeparator(p[i]) || p[i - 1] == ':') continue;
        if (!testOrCreate(p.substr(0, i))) return 0;
        p[i] = '\\';
    }
    return testOrCreate(p);
}

// Repeats until the marker file of the disk can be read, for example "A:\disk2" for disk 2. The
// text of the reply is ignored; end of input gives up, which keeps the loop from running forever.
int waitForDisk(const std::string& sourceRoot, int disk) {
    std::string marker = sourceRoot + "disk" + std::to_string(disk);
    std::string reply;
    for (;;) {
        std::printf("Please insert disk %d and press return", disk);
        std::fflush(stdout);
        if (!readAnswer(reply, kMaxReply)) return 0;
        if (platform::isReadable(marker)) return 1;
    }
}

int copyListedFile(const std::string& sourceRoot, const std::string& source,
                   const std::string& installDirectory, const std::string& target, int append) {
    std::string from = sourceRoot + source;
    std::string to = installDirectory + "\\" + target;
    std::printf("Copying %s to %s ...", from.c_str(), to.c_str());
    std::fflush(stdout);

    if (append == 0) {
        // A target that does not exist yet is no error, hence the exception for ENOENT.
        if (platform::removeFile(to) != 0 && errno != ENOENT) {
            std::fprintf(stderr, "Unable to remove existing file \"%s\".\n", to.c_str());
            return 0;
        }
        // Folders are created only for entries with append 0, so a continued target relies on its
        // folder being there already.
        size_t last = target.find_last_of("\\/");
        if (last != std::string::npos &&
            !makeDirectoryPath(installDirectory + "\\" + target.substr(0, last)))
            return 0;
    }

    FILE* in = platform::openFile(from, "rb");
    if (!in) {
        std::fprintf(stderr, "Unable to open source \"%s\".\n", from.c_str());
        return 0;
    }
    // Append mode serves both cases: after the removal above it starts a new file, otherwise it
    // continues the old one.
    FILE* out = platform::openFile(to, "ab");
    if (!out) {
        std::fclose(in);
        std::fprintf(stderr, "Unable to open target \"%s\".\n", to.c_str());
        return 0;
    }
    platform::copyExecutableBit(in, out);

    static char block[kCopyBlock];
    for (;;) {
        size_t n = std::fread(block, 1, sizeof block, in);
        // A write error may only show when the buffer is flushed.
        if ((n > 0 && std::fwrite(block, 1, n, out) != n) || (n == 0 && std::fflush(out) != 0)) {
            std::fclose(in);
            std::fclose(out);
            std::printf("\n");
            std::fprintf(stderr, "Error writing to target \"%s\".\n", to.c_str());
            return 0;
        }
        // A short block does not end the copy by itself. Without a read error the next fread
        // returns 0, which triggers the flush above and then the break.
        if (n < sizeof block) {
            if (std::ferror(in)) {
                std::fclose(in);
                std::fclose(out);
                std::printf("\n");
                std::fprintf(stderr, "Error reading from source\"%s\".\n", from.c_str());
                return 0;
            }
            if (n == 0) break;
        }
    }
    std::fclose(in);
    // Closing can still report a failed write, so success is only announced after it.
    if (std::fclose(out) != 0) {
        std::printf("\n");
        std::fprintf(stderr, "Error writing to target \"%s\".\n", to.c_str());
        return 0;
    }
    std::printf("\n");
    return 1;
}

int installMain(int argc, char** argv) {
    std::string program = platform::programPath(argc > 0 ? argv[0] : nullptr);
    // Sources are relative to the drive root, but the list lies in the program's folder:
    // "A:\SETUP\X.EXE" gives "A:\" and "A:\SETUP". Without a backslash the folder is just the
    // drive, "A:".
    std::string sourceRoot = program.substr(0, 1) + ":\\";
    size_t lastSeparator = program.rfind('\\');
    std::string programDirectory = lastSeparator != std::string::npos
                                       ? program.substr(0, lastSeparator)
                                       : program.substr(0, 2);

    std::string directory;
    for (;;) {
        std::printf("Please specify the installation directory (c:\\parlomex): ");
        std::fflush(stdout);
        bool cut = false;
        if (!readAnswer(directory, kMaxReply, stdin, &cut)) return 1;
        // A blank reply that was cut is not taken as the default, since its dropped rest may have
        // held a name.
        if (isAllBlank(directory) && !cut) directory = "C:\\parlomex";
        if (!cut && !hasBlank(directory)) break;
        std::fprintf(stderr, "Invalid directory name \"%s\".\n", directory.c_str());
    }

    switch (platform::fileKind(directory)) {
    case platform::FileKind::Missing:
        std::printf("\"%s\" does not exist - create it? [y/n]: ", directory.c_str());
        std::fflush(stdout);
        if (!askYesNo() || !makeDirectoryPath(directory)) return 1;
        break;
    case platform::FileKind::File:
        std::fprintf(stderr, "\"%s\" exists but is not a directory.\n", directory.c_str());
        return 1;
    case platform::FileKind::Directory:
        std::printf("\"%s\" exists - overwrite it? [y/n]: ", directory.c_str());
        std::fflush(stdout);
        if (!askYesNo()) return 1;
        break;
    }

    std::vector<FileEntry> entries;
    if (!readFileList(programDirectory, entries)) return 1;

    // Disk 1 counts as inserted at the start. On a floppy drive, entries for disks 1, 2, 2, 1
    // prompt for disk 2 and later for disk 1 again; on other drives the disk numbers are ignored.
    int currentDisk = 1;
    for (const FileEntry& e : entries) {
        if (e.disk != currentDisk && isFloppyDrive(sourceRoot)) {
            if (!waitForDisk(sourceRoot, e.disk)) return 1;
            currentDisk = e.disk;
        }
        if (!copyListedFile(sourceRoot, e.source, directory, e.target, e.append)) return 1;
    }
    return 0;
}
