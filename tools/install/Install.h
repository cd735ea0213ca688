#pragma once
// The install tool: reads PXFILES next to the program and copies every listed
// file from the disks into the installation folder.

#include <string>
#include <vector>

// One line of PXFILES.
struct FileEntry {
    std::string source; // relative to the source root
    std::string target; // relative to the installation folder
    int disk = 1;
    int append = 0; // non-zero: continue the target (a file split over disks)
};

constexpr size_t kMaxEntryName = 99;
constexpr size_t kMaxListLine = 255;
constexpr size_t kMaxReply = 127;

int installMain(int argc, char** argv);

// 1 with the entries in file order, 0 after an error report.
int readFileList(const std::string& programDirectory, std::vector<FileEntry>& entries);

// Parses one non-comment line of the list; false when it is not a valid entry.
bool parseFileEntry(const std::string& line, FileEntry& entry);

int isFloppyDrive(const std::string& path);

// Creates every missing folder of the path, the last component included.
int makeDirectoryPath(const std::string& path);

int waitForDisk(const std::string& sourceRoot, int disk);

int copyListedFile(const std::string& sourceRoot, const std::string& source,
                   const std::string& installDirectory, const std::string& target, int append);
