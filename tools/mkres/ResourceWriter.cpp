/*
 * Serialises pictures and the palette into byte vectors, low byte first, and writes such vectors
 * to disk. makeRecord packs a canvas and notes its expanded size; recordBytes and singleImageBytes
 * then put different prefixes before the same packed data.
 */
#include "ResourceWriter.h"

#include "ui/Lzrw3a.h"

#include <cstdio>

namespace {

void put16(std::vector<std::uint8_t>& out, int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

} // namespace

std::vector<std::uint8_t> packImage(const Canvas& picture) {
    std::vector<std::uint8_t> out;
    put16(out, picture.width);
    put16(out, picture.height);
    put16(out, 8);
    // Only the pixels are compressed. The six header bytes stay plain, so a decoder starts at
    // offset 6.
    std::vector<std::uint8_t> pixels =
        lzrw3aCompressBlock(picture.pixels.data(), picture.pixels.size());
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

PictureRecord makeRecord(const std::string& name, std::uint8_t flag, const Canvas& picture) {
    PictureRecord r;
    r.name = name;
    r.flag = flag;
    // This is the expanded size including the header: 640x480 gives 307206.
    r.isize = static_cast<std::uint32_t>(6 + picture.pixels.size());
    r.packed = packImage(picture);
    return r;
}

std::vector<std::uint8_t> recordBytes(const PictureRecord& record) {
    // Nine zeroed bytes with at most eight filled leave the name zero-terminated; longer names are
    // cut. The flag follows at offset 9, the sizes at 10 and 14, the data at 18.
    std::vector<std::uint8_t> out(9, 0);
    for (size_t i = 0; i < record.name.size() && i < 8; ++i)
        out[i] = static_cast<std::uint8_t>(record.name[i]);
    out.push_back(record.flag);
    put32(out, record.isize);
    put32(out, static_cast<std::uint32_t>(record.packed.size()));
    out.insert(out.end(), record.packed.begin(), record.packed.end());
    return out;
}

std::vector<std::uint8_t> singleImageBytes(const PictureRecord& record) {
    std::vector<std::uint8_t> out;
    put32(out, record.isize);
    put32(out, static_cast<std::uint32_t>(record.packed.size()));
    out.insert(out.end(), record.packed.begin(), record.packed.end());
    return out;
}

std::vector<std::uint8_t> paletteBytes(const std::uint32_t* entries) {
    std::vector<std::uint8_t> out;
    // The mask drops high bits and does not scale, so components must already lie in 0-63.
    for (int i = 0; i < 256; ++i)
        put32(out, entries[i] & 0x3f3f3f);
    return out;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write, and its result
    // counts because buffered bytes may fail only then.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}
