#include "shell/News.h"

#include "framework/Messages.h"
#include "html/Html.h"
#include "service/ApiState.h"
#include "shell/ReplaceFile.h"
#include "ui/DisplayContext.h"

#include <string>

namespace {

PageLayout layout() {
    return {{.name = "News", .answers = true},
            "News",
            Point(90, 0),
            kHelpNavigation,
            displayContext->helpFrame,
            "http:///news.htm",
            false,
            true};
}

} // namespace

const MessageRow<News> News::kMessages[] = {
    on<&News::grey>(),      on<&News::restore>(), on<&News::error>(),
    on<&News::submitted>(), on<&News::chunk>(),
};

News::News(Address owner) : PageScreen(owner, layout()) {}

// The Transfer goes before the viewer and the buttons; a download still
// running is dropped with its temporary file.
News::~News() {
    transfer_.close();
    download_.reset();
}

int News::handleOwn(Message* m) {
    return runMessageTable(this, kMessages, m);
}

void News::leave() {
    Mnews_leave done;
    post(done);
}

void News::showing() {
    bytes_ = 0;
    fileName_.clear();
}

void News::grey(Mgrey&) {
    if (viewer()) viewer()->Grey(1);
}

void News::restore(Mrestore&) {
    if (viewer()) viewer()->Grey(0);
}

// A refused form brings no file: the Transfer goes, the owner shows why.
void News::error(Merror& m) {
    if (transfer_ && !download_) end();
    passOn(&m);
}

// A second form replaces the first one's Transfer screen.
void News::submitted(AsubmitForm&) {
    transfer_.open(address());
}

void News::chunk(AloadFile& m) {
    traceLine("News:AloadFile");
    std::string name = m.name.text();
    bool last = m.length == 0;
    if (!download_ && refusing_ && name == refused_) {
        refusing_ = !last;
        return;
    }
    if (!download_ && name.empty() && last) {
        // The end of a file that could not be sent, or was not safe to write.
        end();
        report("Download failed", 1);
        return;
    }
    if (!download_) {
        download_ = std::make_unique<ReplaceFile>(name.c_str());
        fileName_ = name;
        if (download_->refused()) {
            // Only a plain file name in this folder may be written.
            refusing_ = !last;
            refused_ = name;
            end();
            report("Download refused: not a plain file name");
            return;
        }
    } else if (name != fileName_) {
        traceLine(("News: chunk of " + name + " refused during " + fileName_).c_str());
        return;
    }
    if (!last) {
        // A chunk that fails fails the download: ReplaceFile keeps it from the commit.
        if (download_->write(m.data.data(), m.length) == 0) bytes_ += m.length;
    } else {
        finish();
    }
    traceLine(("Bytes Transferred " + std::to_string(bytes_)).c_str());
}

void News::finish() {
    transfer_.close();
    bool complete = download_->write(nullptr, 0) == 1;
    if (!complete && download_->message() != nullptr)
        traceLine((std::string("News: ") + download_->message()).c_str());
    report(complete ? "Download complete" : "Download failed", complete ? 0 : 1);
    end();
}

void News::end() {
    transfer_.close();
    download_.reset();
    bytes_ = 0;
    fileName_.clear();
}
