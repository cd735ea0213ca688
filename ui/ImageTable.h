#pragma once
// The up, down and grey pictures of a button, and the table of 62 of them that
// every screen takes its buttons from.

#include <cstdint>

class BitMap;

struct ButtonImages {
    ButtonImages() = default;
    ~ButtonImages();
    ButtonImages(const ButtonImages&) = delete;
    ButtonImages& operator=(const ButtonImages&) = delete;

    // Loads the three pictures in order (a missing one is fatal); 0, or -1 when
    // a loader gave nothing back.
    int Load(const char* upName, const char* downName, const char* greyName);

    BitMap* up = nullptr;
    BitMap* down = nullptr;
    BitMap* grey = nullptr;
};

class ImageTable {
public:
    static constexpr int kEntries = 62;
    // Entries 50 and 51: the arrows of the range fields (15 x 15).
    static constexpr int kRangeLeft = 50;
    static constexpr int kRangeRight = 51;

    // The first table made becomes `imageTable`.
    ImageTable();
    // Destroys the entries from the last to the first.
    ~ImageTable();
    ImageTable(const ImageTable&) = delete;
    ImageTable& operator=(const ImageTable&) = delete;

    // Loads every entry in the order 0-37, 41, 38, 39, 40, 42-61; -1 at the first failure.
    int Load();
    ButtonImages& operator[](int index) { return entries_[index]; }
    ButtonImages* entry(int index) { return &entries_[index]; }

    // The picture names of entry i: up, down, grey.
    static const char* const names[kEntries][3];

private:
    ButtonImages entries_[kEntries];
};

extern ImageTable* imageTable;
