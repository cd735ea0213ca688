// Parse, layout and drawing of a page by the viewer: the help page, and a
// generated page of about 200 KB with 2000 links, lists and a form. Each
// reports the page arena's memory as a multiple of the page's size.

#include "html/Html.h"
#include "html/HtmlResources.h"
#include "tests/html/BuildScreen.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

BuildScreen* screen = nullptr;

// This build's screen, and a scratch folder as the current one, holding the
// help pages and the generated page.
void startOnce() {
    if (screen != nullptr) return;
    screen = new BuildScreen(); // kept for the run
    if (!screen->ok()) std::abort();
    char pattern[] = "/tmp/html_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    fs::current_path(pattern);
    installHelpPages(".");
}

// About 200 KB: 100 sections, each a heading, a paragraph with ten links and
// a list of ten links; a search form at the end.
std::string generatedPage() {
    std::string page = "<HTML><HEAD><TITLE>Archive</TITLE></HEAD><BODY><H1>The archive</H1>\n";
    const std::string words = "the service keeps the results of every ladder for a season ";
    for (int s = 0; s < 100; ++s) {
        std::string n = std::to_string(s);
        page += "<H2><A NAME=\"s" + n + "\">Section " + n + "</A></H2>\n<P>";
        for (int k = 0; k < 10; ++k) {
            page += words + "<A HREF=\"page" + n + "_" + std::to_string(k) + ".htm\">topic " + n +
                    "." + std::to_string(k) + "</A> " + words.substr(0, 20) + "\n";
        }
        page += "<UL>\n";
        for (int k = 0; k < 10; ++k)
            page += "<LI><A HREF=\"item" + n + "_" + std::to_string(k) + ".htm#part\">Item " +
                    std::to_string(k) + " of section " + n + ": the results and the table</A>\n";
        page += "</UL>\n";
    }
    page += "<FORM ACTION=\"/search\"><INPUT TYPE=text NAME=q SIZE=30> "
            "<SELECT NAME=where><OPTION VALUE=all>everywhere<OPTION>titles</SELECT>"
            "<INPUT TYPE=checkbox NAME=exact VALUE=1> exact <INPUT TYPE=submit></FORM>\n"
            "</BODY></HTML>\n";
    return page;
}

void showPage(benchmark::State& state, const char* url, std::size_t pageBytes) {
    startOnce();
    Button* none[kNavButtons] = {};
    double ratio = 0;
    for (auto _ : state) {
        auto* viewer =
            new Html(screen->context()->display, screen->context()->helpFrame, none, url);
        if (viewer->shownPage() == nullptr) {
            state.SkipWithError("the page did not load");
            delete viewer;
            return;
        }
        ratio =
            static_cast<double>(arenaBytes(viewer->shownPage())) / static_cast<double>(pageBytes);
        delete viewer;
    }
    state.counters["page_KB"] = static_cast<double>(pageBytes) / 1024.0;
    state.counters["arena_x_page"] = ratio;
}

void HelpPage(benchmark::State& state) {
    startOnce();
    showPage(state, "file:///~/help/help.htm", fs::file_size("help/help.htm"));
}
BENCHMARK(HelpPage)->Unit(benchmark::kMillisecond);

void GeneratedPage200K(benchmark::State& state) {
    startOnce();
    std::string page = generatedPage();
    std::ofstream("big.htm", std::ios::binary) << page;
    showPage(state, "file:///~/big.htm", page.size());
}
BENCHMARK(GeneratedPage200K)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
