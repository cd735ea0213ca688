#pragma once
// The competition screens on the screen rig, with the client API logged in
// to a scripted service that serves the lists the test gives it, answers
// creates, finds, updates and deletes (or refuses them), and records every
// request so the test can decode what was sent.

#include "tests/screens/board/BoardFixture.h"

#include "framework/Messages.h"
#include "framework/Process.h"
#include "service/Browser.h"
#include "service/ClientApi.h"
#include "service/Records.h"
#include "shell/Globals.h"
#include "shell/Param.h"
#include "ui/Button.h"
#include "ui/DataEntry.h"
#include "ui/Display.h"
#include "ui/DisplayContext.h"
#include "ui/Field.h"
#include "ui/Panel.h"
#include "ui/RangeField.h"
#include "ui/ScrollBox.h"
#include "ui/TextBox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Input script lines.
inline std::string click(int x, int y) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}
// The centre of a rectangle.
inline std::string click(const Rect& r) {
    return click(r.x() + r.w() / 2, r.y() + r.h() / 2);
}
inline std::string type(const std::string& text) {
    return "text \"" + text + "\"\n";
}
// A line of a list whose first line is at `top` (13 pixels a line).
inline std::string clickLine(int x, int top, int line) {
    return click(x, top + 6 + 13 * line);
}

class CompetitionTest : public BoardFixture {
protected:
    void SetUp() override {
        BoardFixture::SetUp();
        theParam->currentNickname = "ANN";
        // Every list is answered, empty until the test serves it.
        serve(0, TableUser, std::vector<user>{});
    }

    // One line of input at a time, so a click's messages have all been
    // handled (and its requests answered) before the next line.
    void play(const std::string& script) {
        std::size_t start = 0;
        while (start < script.size()) {
            std::size_t end = script.find('\n', start);
            if (end == std::string::npos) end = script.size();
            BoardFixture::play(script.substr(start, end - start) + "\n");
            start = end + 1;
        }
    }

    // The service lists these records under the file id.
    template <class Record>
    void serve(int fid, int table, const std::vector<Record>& records) {
        BoardFixture::serve(fid, table, records);
        answerDatabase();
    }
    void releaseOpens() {
        BoardFixture::releaseOpens();
        pumpAll();
    }
    // What a find of the table answers.
    template <class Record>
    void found(int table, const Record& record) {
        finds_[table].assign(reinterpret_cast<const std::uint8_t*>(&record),
                             reinterpret_cast<const std::uint8_t*>(&record) + sizeof record);
    }
    // The next database request is refused with this reason.
    void refuseNext(const char* reason) { refusal_ = reason; }
    // Database requests wait for answerHeld.
    void holdAnswers() { holding_ = true; }
    void answerHeld() {
        holding_ = false;
        std::vector<Held> held;
        held.swap(held_);
        for (const Held& h : held)
            answer(h);
        pumpAll();
    }

    int requestsOf(std::uint8_t type) const { return service.countNb(type); }
    // The last list opened: its object path and filter.
    std::string lastOpen() const {
        const NbMessage* nb = service.lastRequest(Popen);
        if (nb == nullptr) return "";
        return std::string(nb->u.open.name) + "|" + nb->u.open.filter;
    }
    // The open, the last read and the close of another screen's list, on "A".
    void answersOfAnotherList(int fid) {
        Aopen open(fid, 1, 0);
        Anext next(fid, 0);
        Aclose close(fid, 1);
        for (Message* m : std::initializer_list<Message*>{&open, &next, &close})
            routerA->send(m);
        pumpAll();
    }

    // What the owner was told, each as "text,level", in order.
    std::vector<std::string> reports() {
        std::vector<std::string> out;
        for (const std::string& line : rig.owner().got()) {
            if (line.rfind("Mdisperror[", 0) != 0) continue;
            std::size_t open = line.find("][") + 2;
            std::string body = line.substr(open, line.size() - open - 1);
            std::size_t level = body.rfind(',');
            std::size_t sender = body.rfind(',', level - 1);
            out.push_back(body.substr(0, sender) + body.substr(level));
        }
        return out;
    }
    std::string lastReport() {
        std::vector<std::string> all = reports();
        return all.empty() ? "" : all.back();
    }
    int cursor() const { return displayContext->display->cursorKind; }

private:
    // Creates, finds, updates and deletes are answered here, the lists by the
    // board's fixture.
    void answerDatabase() {
        auto lists = service.onRequest;
        service.onRequest = [this, lists](const NbMessage& nb) {
            switch (nb.type) {
            case Pcreate:
            case Pupdate:
            case Pdelete:
            case Pfind:
                // The request's body is kept beside it.
                held_.push_back({nb, service.requests.back().body});
                if (!holding_) answerHeld();
                return true;
            default:
                return lists && lists(nb);
            }
        };
    }

    struct Held {
        NbMessage nb;
        std::vector<std::uint8_t> body;
    };

    // Echoes the record sent (a find answers the record the test gave).
    void answer(const Held& request) {
        const NbMessage& nb = request.nb;
        if (!refusal_.empty()) {
            service.sendError(refusal_.c_str());
            refusal_.clear();
            return;
        }
        const RecordTableRow* row = tableByName(nb.u.obj.object);
        AnyRecord record{};
        if (nb.type == Pfind && finds_.count(row->code) != 0)
            std::memcpy(&record, finds_[row->code].data(), finds_[row->code].size());
        else
            decodeRecord(*row, request.body.data(), &record, std::int32_t(request.body.size()));
        std::uint8_t reply = nb.type == Pcreate   ? Rcreate
                             : nb.type == Pupdate ? Rupdate
                             : nb.type == Pdelete ? Rdelete
                                                  : Rfind;
        service.sendRecord(reply, row->name, &record);
    }

    std::map<int, std::vector<std::uint8_t>> finds_;
    std::string refusal_;
    bool holding_ = false;
    std::vector<Held> held_;
};

inline Button* listedButton(Panel& p, const char* name) {
    for (Button* b : p.buttons)
        if (std::strcmp(b->name, name) == 0) return b;
    return nullptr;
}
inline std::vector<std::string> buttonNames(Panel& p) {
    std::vector<std::string> out;
    for (Button* b : p.buttons)
        out.emplace_back(b->name);
    return out;
}
inline std::vector<std::string> linesOf(ScrollBox* box) {
    std::vector<std::string> out;
    for (int i = 0; i < box->GetCount(); ++i)
        out.emplace_back(box->GetField(i) != nullptr ? box->GetField(i) : "");
    return out;
}

// Records as the seed would hold them.
inline club clubRecord(const char* name, const char* creator, const char* password = "") {
    club c{};
    std::strcpy(c.name, name);
    std::strcpy(c.creator, creator);
    std::strcpy(c.password, password);
    c.managed = 'N';
    return c;
}
