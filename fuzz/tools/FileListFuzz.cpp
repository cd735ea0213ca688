// Arbitrary bytes as install's file list PXFILES. Every entry the reader
// accepts must name a file strictly inside the installation folder.

#include "platform/dos/DosPath.h"
#include "tools/install/Install.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The list and the installation folder live on drive F:, a folder of our own
// (in memory where there is one), removed at the end.
char folder[] = "/dev/shm/install-list-fuzz-XXXXXX";
char fallback[] = "/tmp/install-list-fuzz-XXXXXX";
const char* made = nullptr;
const char* const kInstallFolder = "F:\\Inst\\DIR";

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
}

void check(bool ok, const char* what, const FileEntry& e) {
    if (ok) return;
    std::fprintf(stdout, "install_file_list_fuzz: %s: \"%s\" -> \"%s\"\n", what, e.source.c_str(),
                 e.target.c_str());
    std::fflush(stdout);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    made = mkdtemp(folder);
    if (!made) made = mkdtemp(fallback);
    if (!made) std::abort();
    std::atexit(removeFolder);
    // An existing spelling that differs from the one used, and a file beside it.
    std::filesystem::create_directories(std::string(made) + "/INST/dir");
    if (FILE* f = std::fopen((std::string(made) + "/INST/dir.txt").c_str(), "w")) std::fclose(f);
    platform::setDriveRoot('F', made);
    // The reader's reports are not wanted; libFuzzer keeps its own stream.
    if (FILE* quiet = std::fopen("/dev/null", "w")) stderr = quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string list = std::string(made) + "/PXFILES";
    FILE* f = std::fopen(list.c_str(), "wb");
    if (!f) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    std::vector<FileEntry> entries;
    readFileList("F:", entries);

    const std::string base = platform::hostPath(kInstallFolder) + "/";
    for (const FileEntry& e : entries) {
        check(e.source.size() <= kMaxEntryName && e.target.size() <= kMaxEntryName, "name too long",
              e);
        std::string target = std::string(kInstallFolder) + "\\" + e.target;
        std::string host =
            std::filesystem::path(platform::hostPath(target)).lexically_normal().string();
        check(host.size() > base.size() && host.compare(0, base.size(), base) == 0,
              "target outside the installation folder", e);
        // The folders install makes for it are the installation folder or below it.
        size_t last = e.target.find_last_of("\\/");
        if (last != std::string::npos) {
            std::string folderPath =
                platform::hostPath(std::string(kInstallFolder) + "\\" + e.target.substr(0, last));
            check((folderPath + "/").compare(0, base.size(), base) == 0,
                  "target folder outside the installation folder", e);
        }
    }
    return 0;
}
