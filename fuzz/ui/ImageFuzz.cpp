// Loads arbitrary bytes as the image resource file and as a single image file,
// then expands every picture they name.

#include "ui/BitMap.h"
#include "ui/ImageFile.h"
#include "ui/ToolkitMemory.h"

#include "platform/dos/DosPath.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// The files live on drive F:, a folder of our own removed at the end; the
// current directory stays where libFuzzer writes its findings.
char folder[] = "/tmp/ui_image_fuzz_XXXXXX";
const char* made = nullptr;

void removeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(made, ignored);
}

void writeFile(const char* name, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen((std::string(made) + "/" + name).c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    made = mkdtemp(folder);
    if (made == nullptr) std::abort();
    std::atexit(removeFolder);
    platform::setDriveRoot('F', made);
    // The loaders' messages go to a null stream; libFuzzer keeps the real one.
    if (std::FILE* quiet = std::fopen("/dev/null", "w")) stderr = quiet;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte chooses the form: even a resource file, odd a single image.
    if (data[0] % 2 == 0) {
        writeFile("fuzz.res", data + 1, size - 1);
        closeImageFile();
        preload_images("F:\\fuzz.res");
        for (ImageRecord* r = imageRecords(); r != nullptr; r = r->next) {
            BitMap picture(r->name, 249);
            (void)picture;
            // Served a second time, then expanded by hand.
            std::int32_t isize = 0, csize = 0;
            std::int16_t w = 0, h = 0;
            if (std::uint8_t* packed = load_image(r->name, &isize, &csize, &w, &h)) {
                free_image(decomp_image(r->name, packed, isize, csize));
                toolkitFree(packed);
            }
        }
        closeImageFile();
    } else {
        writeFile("single.img", data + 1, size - 1);
        BitMap picture("F:\\single");
        BitMap coloured("F:\\single", 249);
        (void)picture;
        (void)coloured;
    }
    return 0;
}
