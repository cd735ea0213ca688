// mkres: builds the client's image resource file, palette and single image
// files from a manifest.
//   mkres --manifest FILE --out DIR [--font-dir DIR]

#include "Builder.h"

#include "ui/Lzrw3a.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Every record must expand back to its own pixels with the client's decoder.
bool verify(const BuildResult& r, std::string& error) {
    // One scratch table serves every record in turn.
    std::vector<std::uint8_t> work(kLzrw3aTableBytes);
    for (const auto* list : {&r.records, &r.singles})
        for (const PictureRecord& rec : *list) {
            // isize counts the six header bytes that makeRecord added, so the pixels are what
            // remains: 307206 gives 307200.
            std::vector<std::uint8_t> pixels(rec.isize - 6);
            std::size_t produced = 0;
            // Decoding skips the plain header. The produced count is compared too, since a stream
            // that ends early would otherwise leave the rest of the buffer at zero unnoticed.
            if (!lzrw3aDecompressBlock(work.data(), work.size(), rec.packed.data() + 6,
                                       rec.packed.size() - 6, pixels.data(), pixels.size(),
                                       &produced) ||
                produced != pixels.size()) {
                error = "picture " + rec.name + " does not expand back";
                return false;
            }
        }
    return true;
}

} // namespace

// Exit status 2 means a wrong command line, 1 a failure while reading, building, checking or
// writing, and 0 success.
int main(int argc, char** argv) {
    std::string manifest, out = ".", fonts = "/usr/share/fonts";
    // Options come as name and value, hence the step of two; a repeated option takes the last
    // value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--manifest") == 0)
            manifest = argv[i + 1];
        else if (std::strcmp(argv[i], "--out") == 0)
            out = argv[i + 1];
        else if (std::strcmp(argv[i], "--font-dir") == 0)
            fonts = argv[i + 1];
        else {
            std::fprintf(stderr, "mkres: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (manifest.empty()) {
        std::fprintf(stderr, "usage: mkres --manifest FILE --out DIR [--font-dir DIR]\n");
        return 2;
    }
    std::ifstream in(manifest);
    if (!in) {
        std::fprintf(stderr, "mkres: cannot read %s\n", manifest.c_str());
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The builder gets the manifest's directory: "art/buttons.txt" gives "art", and a bare file
    // name gives ".".
    std::string dir =
        manifest.find('/') == std::string::npos ? "." : manifest.substr(0, manifest.rfind('/'));
    Builder builder(dir, fonts);
    BuildResult result;
    std::string error;
    // The order matters: || stops at the first failure, so Builder::write is reached only when the
    // build succeeded and its pictures expanded back.
    if (!builder.run(text.str(), result, error) || !verify(result, error) ||
        !Builder::write(result, out, error)) {
        std::fprintf(stderr, "mkres: %s: %s\n", manifest.c_str(), error.c_str());
        return 1;
    }
    return 0;
}
