#pragma once
// Screenshot tests against committed indexed PNGs, the golden files under
// tests/<folder>/golden/: every pixel's palette index and the whole palette
// must match. With PARLOMEX_RENEW_GOLDEN=1 in the environment a differing or
// missing golden file is replaced by the actual picture and the check passes,
// for when the art changes on purpose.

#include "platform/video/Png.h"

#include <cstdint>
#include <source_location>
#include <string>
#include <vector>

// Fails the calling test, at the caller's line, when the indexed PNG at
// `actualPng` differs from the golden file. A relative `goldenPng` is taken
// from the project's root, e.g. "tests/ui/golden/gallery.png". The failure
// says how many pixels differ, where, and the first few with their expected
// and actual indices, and writes a picture of the differences beside the actual
// file ("gallery.png" -> "gallery.diff.png"); a later match removes it.
void expectMatchesGolden(const std::string& actualPng, const std::string& goldenPng,
                         std::source_location where = std::source_location::current());

// What differs between two pictures, in lines of text; empty when they match.
std::string describeDifferences(const platform::IndexedImage& expected,
                                const platform::IndexedImage& actual);

// The expected picture in dim greys with every differing pixel in red, as
// pixels and a six-bit palette for platform::writeIndexedPng. Both pictures
// must have the same size.
struct DifferenceImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint32_t> palette6;
    static constexpr std::uint8_t kDiffers = 255;
};
DifferenceImage differenceImage(const platform::IndexedImage& expected,
                                const platform::IndexedImage& actual);
