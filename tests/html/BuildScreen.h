#pragma once
// The headless screen with this build's own fonts and pictures, HtmlResources
// filled as the shell fills them at start-up, and the help pages laid out as
// installed. Shared by the delivered-pages tests and the benchmark, so it
// needs no test framework.

#include <string>

struct DisplayContext;
class ImageTable;

// Headless graphics and input, empty queues, no resource file open.
void resetHeadlessScreen();

class BuildScreen {
public:
    // False (with the reason) when the display could not be started.
    BuildScreen();
    ~BuildScreen();
    BuildScreen(const BuildScreen&) = delete;
    BuildScreen& operator=(const BuildScreen&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    DisplayContext* context() const { return context_; }
    ImageTable* table() const { return table_; }

private:
    DisplayContext* context_ = nullptr;
    ImageTable* table_ = nullptr;
    std::string error_;
};

// Copies help.htm, about.htm and their pictures into <folder>/help.
void installHelpPages(const std::string& folder);
