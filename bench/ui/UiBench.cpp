// Decoding the toolkit's whole resource file, picture by picture and as one block, and
// redrawing a screen of widgets.

#include "platform/input/InputHooks.h"
#include "platform/video/Graphics.h"
#include "platform/video/VideoBackend.h"
#include "ui/BitMap.h"
#include "ui/Button.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/Frame.h"
#include "ui/ImageFile.h"
#include "ui/ImageTable.h"
#include "ui/ListBox.h"
#include "ui/Lzrw3a.h"
#include "ui/Panel.h"
#include "ui/RangeField.h"
#include "ui/ScrollBox.h"
#include "ui/TextBox.h"
#include "ui/WidgetLoaders.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

namespace {

// One picture's record: isize is its size once expanded. The packed size is not kept apart,
// because bytes.size() gives it.
struct Packed {
    std::int32_t isize;
    std::vector<std::uint8_t> bytes;
};

// Every record of the resource file, read without the client's index.
std::vector<Packed> readRecords() {
    std::ifstream in(std::string(PARLOMEX_UI_ASSET_DIR) + "/parlomex.res", std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    std::vector<Packed> out;
    size_t pos = 0;
    // Reads four bytes, lowest first, so 2C 01 00 00 gives 300. The top byte is widened to
    // unsigned before its shift, since a value of 128 or more shifted by 24 does not fit in a
    // signed int.
    auto le32 = [&](size_t p) {
        return static_cast<std::int32_t>(file[p] | (file[p + 1] << 8) | (file[p + 2] << 16) |
                                         (static_cast<std::uint32_t>(file[p + 3]) << 24));
    };
    // A record is an 18-byte header and then csize packed bytes, with the expanded size at offset
    // 10 and the packed size at offset 14. A record at 0 with csize 100 takes its bytes from 18 to
    // 117, and the next one starts at 118. Fewer than 18 bytes left end the walk, so a file that
    // could not be opened gives an empty list.
    while (pos + 18 <= file.size()) {
        std::int32_t isize = le32(pos + 10), csize = le32(pos + 14);
        out.push_back(
            {isize, std::vector<std::uint8_t>(file.begin() + static_cast<long>(pos) + 18,
                                              file.begin() + static_cast<long>(pos) + 18 + csize)});
        pos += 18 + static_cast<size_t>(csize);
    }
    return out;
}

void DecodeWholeResourceFile(benchmark::State& state) {
    std::vector<Packed> records = readRecords();
    std::int64_t expanded = 0;
    for (const Packed& p : records)
        expanded += p.isize;
    // Text written to stderr from here on is dropped, so terminal output does not enter the
    // timing. The redirection outlasts this function.
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    for (auto _ : state) {
        for (const Packed& p : records) {
            std::uint8_t* image = decomp_image("bench", p.bytes.data(), p.isize,
                                               static_cast<std::int32_t>(p.bytes.size()));
            // Keeps the compiler from treating the decoded picture as unused. The release below is
            // inside the timed loop too, so the result covers decoding and freeing.
            benchmark::DoNotOptimize(image);
            free_image(image);
        }
    }
    // Throughput counts expanded bytes, not packed ones: the sum of all isize values for each
    // iteration.
    state.SetBytesProcessed(state.iterations() * expanded);
    state.counters["pictures"] = static_cast<double>(records.size());
}
BENCHMARK(DecodeWholeResourceFile)->Unit(benchmark::kMillisecond);

// All the pixels of the resource file packed together as one block: the decoder's own speed,
// without the start-up of a small picture.
void DecodeBulkBlock(benchmark::State& state) {
    std::vector<std::uint8_t> pixels;
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    // Collecting the pixels happens before the timed loop, so the cost of expanding single
    // pictures stays out of the result.
    for (const Packed& p : readRecords()) {
        std::uint8_t* image = decomp_image("bench", p.bytes.data(), p.isize,
                                           static_cast<std::int32_t>(p.bytes.size()));
        if (image == nullptr) {
            state.SkipWithError("a picture did not expand");
            return;
        }
        // The first 6 bytes of an expanded image are not pixels but are counted in isize, so an
        // isize of 106 adds 100 bytes to the block.
        pixels.insert(pixels.end(), image + 6, image + p.isize);
        free_image(image);
    }
    // The joined pixels are packed afresh as one block. The work table and the output buffer are
    // allocated once here and reused, which leaves only decompression in the loop.
    std::vector<std::uint8_t> packed = lzrw3aCompressBlock(pixels.data(), pixels.size());
    std::vector<std::uint8_t> work(kLzrw3aTableBytes);
    std::vector<std::uint8_t> out(pixels.size());
    for (auto _ : state) {
        std::size_t produced = 0;
        bool ok = lzrw3aDecompressBlock(work.data(), work.size(), packed.data(), packed.size(),
                                        out.data(), out.size(), &produced);
        benchmark::DoNotOptimize(ok);
        // Nothing reads out until the loop has ended, so this makes the compiler treat its
        // contents as used in each iteration.
        benchmark::ClobberMemory();
    }
    // Comparing once after the loop checks the decoder's result without adding to the measured
    // time.
    if (out != pixels) state.SkipWithError("the block did not expand to the pixels");
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pixels.size()));
    state.counters["packed"] = static_cast<double>(packed.size());
    state.counters["pixels"] = static_cast<double>(pixels.size());
}
BENCHMARK(DecodeBulkBlock)->Unit(benchmark::kMillisecond);

// A panel filled with several kinds of widget. The unique_ptr members own the widgets, while the
// panel's lists get raw pointers to the same objects. The widgets are built on the context's full
// frame and fonts and the table's entries, so both arguments must be ready before construction.
class Screen : public Panel {
public:
    Screen(DisplayContext* c, ImageTable* t) {
        Frame* f = c->fullFrame;
        // Six buttons fit in a row, 105 pixels apart and 99 wide, which leaves gaps of 6. The last
        // one, i = 7, wraps to x = 115, y = 430 and takes table entry 11.
        for (int i = 0; i < 8; ++i) {
            made.emplace_back(new_Button(
                "b", f, Rect(10 + 105 * (i % 6), 400 + 30 * (i / 6), 99, 22), t->entry(4 + i)));
            buttons.append(made.back().get());
        }
        for (int i = 0; i < 6; ++i) {
            texts.emplace_back(
                new_Field("f", f, Rect(20, 30 + 20 * i, 200, 13), c->normalFont, c->textCursor));
            texts.back()->SetText("some text in a field");
            fields.append(texts.back().get());
        }
        box.reset(new_TextBox("t", f, Rect(250, 30, 200, 65), c->normalFont, c->textCursor));
        box->SetText("one\ntwo\nthree\nfour\nfive");
        textBoxes.append(box.get());
        list.reset(new_ListBox("l", f, Rect(20, 180, 250, 130), c->normalFont, c->highFont));
        for (int i = 0; i < 10; ++i)
            list->SetField(i, "a row of the list box");
        listBoxes.append(list.get());
        scroll.reset(new_ScrollBox("s", f, Rect(300, 180, 250, 130), c->normalFont, c->highFont,
                                   c->hotFont, 1));
        // Thirty rows go in, three times as many as in the list box of the same size.
        for (int i = 0; i < 30; ++i)
            scroll->Append("a row of the scroll box");
        scrollBoxes.append(scroll.get());
        range.reset(new_IntRangeField("r", f, Rect(500, 30, 30, 13), c->normalFont, c->textCursor,
                                      3, 1, 9));
        intRangeFields.append(range.get());
    }
    std::vector<std::unique_ptr<Button>> made;
    std::vector<std::unique_ptr<Field>> texts;
    std::unique_ptr<TextBox> box;
    std::unique_ptr<ListBox> list;
    std::unique_ptr<ScrollBox> scroll;
    std::unique_ptr<IntRangeField> range;
};

void RedrawScreenOfWidgets(benchmark::State& state) {
    platform::resetInput();
    // The headless backend must be in place before StartDisplay, so that the benchmark needs no
    // real screen.
    platform::setVideoBackend(platform::makeHeadlessBackend());
    auto previous = std::filesystem::current_path();
    // StartDisplay and Load are given no path, and both run with the asset folder as the current
    // one. The earlier folder is put back at the end.
    std::filesystem::current_path(PARLOMEX_UI_ASSET_DIR);
    std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
    (void)quiet;
    DisplayContext context;
    if (StartDisplay(&context) != 0) {
        state.SkipWithError("start-up failed");
        return;
    }
    ImageTable table;
    table.Load();
    {
        // The inner block destroys the screen and its widgets before StopDisplay shuts down the
        // context they were built on.
        Screen screen(&context, &table);
        BitMap* back = (*(&table))[3].up;
        for (auto _ : state) {
            // One iteration is a full repaint from back to front: clear, background picture,
            // widgets. Another order would paint over the widgets.
            context.fullFrame->Clear(1);
            back->PutImage(context.fullFrame, Point(549, 374));
            screen.redraw();
        }
    }
    StopDisplay(&context);
    closeImageFile();
    std::filesystem::current_path(previous);
}
BENCHMARK(RedrawScreenOfWidgets)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
