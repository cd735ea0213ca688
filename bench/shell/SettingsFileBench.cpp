// Reading 10 MB settings files of the shapes that make a reader slow: one
// section of many values, many sections, one value of many elements, and the
// walk over a long section's names that the login screens do.

#include "platform/dos/DosPath.h"
#include "shell/DatFile.h"
#include "shell/IniFile.h"
#include "shell/LineReport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t kFileBytes = 10 * 1024 * 1024;

// A folder of our own on drive B:, removed at the end.
struct Folder {
    Folder() {
        char pattern[] = "/tmp/settings-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        path = pattern;
        platform::setDriveRoot('B', path);
        setReportOutput(std::fopen("/dev/null", "w"));
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
};

Folder& folder() {
    static Folder f;
    return f;
}

// Writes lines made by line(i) until the file holds kFileBytes; the DOS name.
template <class Line>
std::string makeFile(const char* name, const std::string& head, Line line) {
    std::string text = head;
    for (long i = 0; text.size() < kFileBytes; ++i)
        text += line(i);
    std::string dos = std::string("B:\\") + name;
    FILE* f = std::fopen((folder().path + "/" + name).c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
    std::fclose(f);
    return dos;
}

std::string number(long i) {
    return std::to_string(i);
}

const std::string& oneSection() {
    static const std::string name = makeFile("users.ini", "[users]\n", [](long i) {
        return "  USER" + number(i) + "=PASSWORD" + number(i % 977) + "\n";
    });
    return name;
}

const std::string& manySections() {
    static const std::string name = makeFile("sections.ini", "", [](long i) {
        return "[section" + number(i) + "]\n  port=COM1\n  speed=19200\n";
    });
    return name;
}

const std::string& longValue() {
    static const std::string name =
        makeFile("value.ini", "[games]\n  list=", [](long i) { return number(i) + ","; });
    return name;
}

const std::string& dataFile() {
    static const std::string name = makeFile("game.dat", "", [](long i) {
        return "GAME" + number(i) + ",C:\\GAMES\\G" + number(i) + ",G.EXE\n";
    });
    return name;
}

void report(benchmark::State& state, const std::string& dosName) {
    std::string host = platform::hostPath(dosName);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(std::filesystem::file_size(host)));
}

void readIni(benchmark::State& state, const std::string& name) {
    for (auto _ : state) {
        IniFile ini(name.c_str());
        if (ini.read() != 0 || ini.errorCount() != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(ini.sections().count());
    }
    report(state, name);
}

void ReadOneSection(benchmark::State& state) {
    readIni(state, oneSection());
}
void ReadManySections(benchmark::State& state) {
    readIni(state, manySections());
}
void ReadOneLongValue(benchmark::State& state) {
    readIni(state, longValue());
}

// The iteration of the login screens: every name of [users], then its value
// (the value cursor is 16 bits wide, so the walk ends after 32768 names).
void ReadAndWalkOneSection(benchmark::State& state) {
    for (auto _ : state) {
        IniFile ini(oneSection().c_str());
        if (ini.read() != 0 || ini.findSection("users") != 0) state.SkipWithError("read failed");
        String name, password;
        long found = 0;
        while (ini.nextName(name) == 0)
            found += ini.getString("users", name, password) == 0;
        benchmark::DoNotOptimize(found);
    }
    report(state, oneSection());
}

void ReadDataFile(benchmark::State& state) {
    for (auto _ : state) {
        DatFile dat(dataFile().c_str());
        if (!dat.open()) state.SkipWithError("open failed");
        long lines = 0;
        while (dat.readLine() != -1)
            ++lines;
        benchmark::DoNotOptimize(lines);
    }
    report(state, dataFile());
}

BENCHMARK(ReadOneSection)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadManySections)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadOneLongValue)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadAndWalkOneSection)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadDataFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
