/*
 * Compares a screenshot with its golden picture and turns the outcome into a passed check, a
 * renewed golden file or a test failure. Both files are read and checked for shape first, then
 * described as text, and an empty description is what counts as a match. Otherwise the renewal
 * switch decides between copying the shot over the golden file and reporting a failure with a
 * picture of the differences. The comparing helpers index both pictures with the expected one's
 * dimensions, so a size mismatch has to be caught before they run.
 */
#include "GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// These limits shorten only the listing; the totals still count every difference.
constexpr int kPixelsListed = 8;
constexpr int kColoursListed = 4;

// Only the exact value "1" switches renewal on; an unset variable, "yes" or "01" all leave the
// check comparing.
bool renewing() {
    const char* v = std::getenv("PARLOMEX_RENEW_GOLDEN");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// Relative names are resolved against the source tree, so the result does not depend on the
// current directory, which ScreenRig changes.
std::string fromRoot(const std::string& path) {
    if (fs::path(path).is_absolute()) return path;
    return std::string(PARLOMEX_SOURCE_DIR) + "/" + path;
}

// Only the last extension is dropped: "shots/transfer.png" gives "shots/transfer.diff.png".
std::string diffPathFor(const std::string& actualPng) {
    fs::path p(actualPng);
    return (p.parent_path() / (p.stem().string() + ".diff.png")).string();
}

// Red sits in the lowest byte, so 0x0000FF prints as "#ff0000". The buffer holds exactly the hash,
// six digits and the terminator.
std::string colourText(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", rgb & 0xFF, (rgb >> 8) & 0xFF,
                  (rgb >> 16) & 0xFF);
    return text;
}

void describePixels(const platform::IndexedImage& e, const platform::IndexedImage& a,
                    std::ostringstream& out) {
    int differing = 0;
    // The bounding box starts inside out, so the first differing pixel sets all four sides.
    int left = e.width, top = e.height, right = -1, bottom = -1;
    std::ostringstream first;
    for (int y = 0; y < e.height; ++y)
        for (int x = 0; x < e.width; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * e.width + x;
            if (e.pixels[i] == a.pixels[i]) continue;
            if (differing < kPixelsListed)
                first << (differing ? ", " : "") << "(" << x << "," << y << ") expected "
                      << int(e.pixels[i]) << " got " << int(a.pixels[i]);
            ++differing;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (differing == 0) return;
    out << differing << " of " << e.width * e.height << " pixels differ, within x " << left << ".."
        << right << ", y " << top << ".." << bottom << "\n  first: " << first.str()
        << (differing > kPixelsListed ? ", ..." : "") << "\n";
}

void describePalette(const platform::IndexedImage& e, const platform::IndexedImage& a,
                     std::ostringstream& out) {
    int differing = 0;
    std::ostringstream first;
    // Both palettes must have as many entries as the expected one; readPicture ensures 256 for
    // pictures that come from files.
    for (std::size_t i = 0; i < e.palette.size(); ++i) {
        if (e.palette[i] == a.palette[i]) continue;
        if (differing < kColoursListed)
            first << (differing ? ", " : "") << i << " expected " << colourText(e.palette[i])
                  << " got " << colourText(a.palette[i]);
        ++differing;
    }
    if (differing == 0) return;
    out << differing << " palette entries differ: " << first.str()
        << (differing > kColoursListed ? ", ..." : "") << "\n";
}

// Guarantees what the comparing code indexes by: 256 palette entries and exactly width times
// height pixels.
bool readPicture(const std::string& path, platform::IndexedImage& out) {
    return platform::readIndexedPng(path, out) && out.palette.size() == 256 &&
           out.pixels.size() == static_cast<std::size_t>(out.width) * out.height;
}

} // namespace

std::string describeDifferences(const platform::IndexedImage& expected,
                                const platform::IndexedImage& actual) {
    std::ostringstream out;
    // Pixels at equal indices are at different places once the widths differ, so a size mismatch
    // ends the description here.
    if (expected.width != actual.width || expected.height != actual.height) {
        out << "size " << actual.width << "x" << actual.height << ", expected " << expected.width
            << "x" << expected.height << "\n";
        return out.str();
    }
    describePixels(expected, actual, out);
    describePalette(expected, actual, out);
    return out.str();
}

DifferenceImage differenceImage(const platform::IndexedImage& expected,
                                const platform::IndexedImage& actual) {
    DifferenceImage d;
    d.width = expected.width;
    d.height = expected.height;
    // Indices 0..63 are the 64 greys, kDiffers is red.
    d.palette6.assign(256, 0);
    // Six-bit grey g is repeated in all three colour bytes, which makes the index its own
    // brightness.
    for (std::uint32_t g = 0; g < 64; ++g)
        d.palette6[g] = g | (g << 8) | (g << 16);
    d.palette6[DifferenceImage::kDiffers] = 63;
    d.pixels.resize(expected.pixels.size());
    for (std::size_t i = 0; i < d.pixels.size(); ++i) {
        if (expected.pixels[i] != actual.pixels[i]) {
            d.pixels[i] = DifferenceImage::kDiffers;
            continue;
        }
        std::uint32_t rgb = expected.palette[expected.pixels[i]];
        // The weights 3, 6 and 1 add up to 10, so white stays 255. It then becomes 12 + 63 / 3 =
        // 33 and black becomes 12, which keeps matching pixels within 12..33 and clear of
        // kDiffers.
        std::uint32_t light = ((rgb & 0xFF) * 3 + ((rgb >> 8) & 0xFF) * 6 + (rgb >> 16)) / 10;
        // Dim, so that the red stands out against any picture.
        d.pixels[i] = static_cast<std::uint8_t>(12 + (light >> 2) / 3);
    }
    return d;
}

void expectMatchesGolden(const std::string& actualPng, const std::string& goldenPng,
                         std::source_location where) {
    std::string golden = fromRoot(goldenPng);
    std::string diffPath = diffPathFor(actualPng);
    platform::IndexedImage actual;
    // An unreadable shot fails before the renewal switch is looked at, so it can never replace a
    // golden file.
    if (!readPicture(actualPng, actual)) {
        ADD_FAILURE_AT(where.file_name(), where.line())
            << actualPng << " is not an indexed PNG of 256 colours";
        return;
    }
    platform::IndexedImage expected;
    // A golden file that cannot be read as such a picture is treated like a missing one, and
    // renewal may overwrite it.
    bool haveGolden = readPicture(golden, expected);
    std::string differences =
        haveGolden ? describeDifferences(expected, actual) : "no golden file\n";
    // Passing an error code keeps the removal of a file that does not exist from throwing.
    std::error_code ignored;
    if (differences.empty()) {
        fs::remove(diffPath, ignored);
        return;
    }
    if (renewing()) {
        std::error_code error;
        fs::create_directories(fs::path(golden).parent_path(), error);
        fs::copy_file(actualPng, golden, fs::copy_options::overwrite_existing, error);
        if (error)
            ADD_FAILURE_AT(where.file_name(), where.line())
                << "cannot renew " << golden << ": " << error.message();
        else
            std::printf("renewed %s from %s\n", golden.c_str(), actualPng.c_str());
        fs::remove(diffPath, ignored);
        return;
    }
    std::string picture;
    // differenceImage needs equal sizes, so a missing golden file or a size mismatch is reported
    // in text alone.
    if (haveGolden && expected.width == actual.width && expected.height == actual.height) {
        DifferenceImage d = differenceImage(expected, actual);
        if (platform::writeIndexedPng(diffPath, d.width, d.height, d.pixels.data(),
                                      d.palette6.data()))
            picture = "  differences in red: " + diffPath + "\n";
    }
    ADD_FAILURE_AT(where.file_name(), where.line())
        << actualPng << " does not match " << golden << ":\n"
        << differences << picture
        << "  (PARLOMEX_RENEW_GOLDEN=1 renews the golden file when the change is intended)";
}
