// Arbitrary bytes as a csv data file and as an ini file. The ini file read is
// written back, and must read back the same, without a report.

#include "platform/dos/DosFiles.h"
#include "platform/dos/DosPath.h"
#include "shell/CsvLine.h"
#include "shell/IniFile.h"
#include "shell/LineReport.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

// The files live on a drive of their own: the fuzzer's current directory
// must stay where it is, and a memory file system keeps the runs fast.
char folder[] = "/dev/shm/settings-fuzz-XXXXXX";
char fallback[] = "/tmp/settings-fuzz-XXXXXX";
const char* made = nullptr;
const char* const kFile = "F:\\fuzz.ini";

void removeFolder() {
    std::remove((std::string(made) + "/fuzz.ini").c_str());
    rmdir(made);
}

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stdout, "settings_files_fuzz: %s\n", what);
        std::abort();
    }
}

void readAsCsv(const uint8_t* data, size_t size) {
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f) return;
    FieldList fields;
    int16_t line = 1;
    int result;
    while ((result = readCsvLine(fields, f, line)) != -1) {
        for (String* s : fields)
            check(s->length() <= kCsvFieldMax, "csv field too long");
        fields.clear();
    }
    std::fclose(f);
}

// One text per section and per value, a value without elements as one empty
// element (that is how it reads back).
std::string shape(const IniFile& ini) {
    std::string out;
    for (IniSection* s : ini.sections()) {
        out += "[" + std::string(s->name.text()) + "]\n";
        for (IniValue* v : s->values) {
            out += std::string(v->name.text()) + "=";
            int32_t n = v->elements.count() == 0 ? 1 : v->elements.count();
            for (int32_t i = 0; i < n; ++i) {
                std::string e = v->elements.count() ? v->elements.at(i)->text() : "";
                out += std::to_string(e.size()) + ":" + e + ";";
            }
            out += "\n";
        }
    }
    return out;
}

void readAsIni(const uint8_t* data, size_t size) {
    FILE* f = platform::openFile(kFile, "wb");
    if (!f) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    IniFile ini(kFile);
    check(ini.read() == 0, "ini read failed");
    check(ini.write() == 0, "ini write refused what it read");
    IniFile back(kFile);
    check(back.read() == 0, "ini read back failed");
    check(back.errorCount() == 0, "ini read back with errors");
    check(shape(back) == shape(ini), "ini read back differs");

    // The typed lookups on what was read.
    String out;
    int32_t number = 0;
    for (IniSection* s : ini.sections()) {
        ini.findSection(s->name);
        while (ini.nextName(out) == 0) {
            ini.getElement(0, out);
            ini.getInt(s->name, out, 1, number);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Work in a folder of our own; the readers' reports are not wanted.
    made = mkdtemp(folder);
    if (!made) made = mkdtemp(fallback);
    if (!made) std::abort();
    platform::setDriveRoot('F', made);
    std::atexit(removeFolder);
    setReportOutput(std::fopen("/dev/null", "w"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readAsCsv(data, size);
    readAsIni(data, size);
    return 0;
}
