/*
 * Asks the user for display and serial settings and stores the answers in the settings file.
 * setupMain reads the file first, gathers answers into one IniFile object, and writes it after the
 * last question. Questions with limited choices repeat until the answer fits. End of input counts
 * as a default answer, so the loops end even when nobody is typing.
 */
#include "tools/setup/Setup.h"

#include "shell/CsvLine.h"
#include "shell/IniFile.h"
#include "tools/console/Console.h"

#include <cstdio>
#include <string>

namespace {

constexpr size_t kMaxAnswer = 255;
constexpr int kFailure = 255;
const char* const kSettingsFile = "parlomex.ini";

void ask(const char* prompt) {
    std::fputs(prompt, stdout);
    // A prompt has no newline, so without the flush it could stay in the buffer while the program
    // waits.
    std::fflush(stdout);
}

// An answer as typed; end of input is an empty answer.
std::string answer() {
    std::string text;
    if (!readAnswer(text, kMaxAnswer)) text.clear();
    return text;
}

// An answer stored as typed: asked again while it is too long for parlomex.ini.
String storedAnswer(const char* prompt) {
    for (;;) {
        ask(prompt);
        std::string text;
        bool cut = false;
        // End of input gives an empty value; asking again would never end.
        if (!readAnswer(text, kMaxAnswer, stdin, &cut)) return String();
        String stored(text.c_str());
        if (!cut && isStorableElement(stored)) return stored;
        std::printf("Please enter at most %d characters\n", kCsvFieldMax);
    }
}

} // namespace

void configureComms(IniFile& ini) {
    std::fputs("\n", stdout);
    int port = 0;
    for (;;) {
        ask("Specify the communications port 1-4 (default 1): ");
        std::string text = answer();
        // Enter alone or end of input selects port 1, which passes the range test below.
        port = text.empty() ? 1 : answerToInt(text);
        if (port >= 1 && port <= 4) break;
        std::fputs("Specify a value between 1 and 4\n", stdout);
    }
    // The range is settled by now, so the name takes four characters and a terminator, well within
    // eight.
    char name[8];
    std::snprintf(name, sizeof name, "COM%1d", port);
    ini.setString("comms", "port", 0, name);

    std::fputs("\n", stdout);
    ini.setString("comms", "irq", 0, storedAnswer("Specify the irq (<enter> for default): "));

    std::fputs("\n", stdout);
    ini.setString("comms", "addr", 0,
                  storedAnswer("Specify the port address (<enter> for default): "));
}

int setupMain() {
    IniFile ini(kSettingsFile);
    if (ini.read() != 0) return kFailure;
    // Stopping here, before the first question, leaves a file with errors as it is.
    if (ini.errorCount() > 0) {
        std::fprintf(stderr, "%s not changed: correct the errors above and run setup again.\n",
                     kSettingsFile);
        return kFailure;
    }

    std::string resolution;
    for (;;) {
        ask("Please specify the resolution you want 640x480 (1), 800x600 (2): ");
        if (!readAnswer(resolution, kMaxAnswer))
            resolution.assign(1, '1'); // end of input answers 1
        if (!resolution.empty() && (resolution[0] == '1' || resolution[0] == '2')) break;
        std::fputs("Please enter 1 or 2\n", stdout);
        std::fflush(stdout);
    }
    // Choice 1 stores an empty value, so an earlier 800x600 setting is replaced as well.
    ini.setString("display", "video", 0, answerToInt(resolution) == 2 ? "_SVRES256COLOR" : "");

    std::fputs("\n", stdout);
    ask("Would you like to use a VESA driver y/n ");
    ini.setString("display", "SVGATYPE", 0, askYesNo() ? "vesa" : "");

    std::fputs("\n", stdout);
    ask("Would you like to change the comms settings y/n ");
    // Without a yes, the comms entries are left alone.
    if (askYesNo()) configureComms(ini);

    if (ini.write() != 0) {
        // Flushing stdout first keeps the prompts ahead of the message on stderr.
        std::fflush(stdout);
        std::fprintf(stderr, "\nUnable to write %s.\n", kSettingsFile);
        return kFailure;
    }
    return 0;
}
