#pragma once
// The competition screens on the screen rig, with the client API logged in
// to a scripted service that serves the lists the test gives it, answers
// creates, finds, updates and deletes (or refuses them), and records every
// request so the test can decode what was sent.

#include "ApiFixture.h"
#include "GoldenImage.h"
#include "ScreenRig.h"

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

class CompetitionTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        login("ANN");
        releaseBrowsers();
        theParam = new Param();
        theParam->currentNickname = "ANN";
        theParam->serviceYear = 125;
        theParam->serviceMonth = 5; // June
        theParam->serviceDay = 20;
        theParam->serviceHour = 14;
        theParam->serviceMinute = 30;
        theParam->serviceSecond = 7;
        setenv("TZ", "UTC", 1);
        tzset();
        for (const char* g : {"CHESS", "GOLF", "RACER"})
            appendGame(theParam->games, new GameEntry(g, "C:\\GAMES\\X"));
        service.onRequest = [this](const NbMessage& nb) { return answer(nb); };
    }

    void TearDown() override {
        closeScreens();
        pumpAll();
        ApiTest::TearDown();
        delete theParam;
        theParam = nullptr;
        unsetenv("TZ");
        tzset();
    }

    // Each test deletes its screens here, before the API goes.
    virtual void closeScreens() {}

    // The API's routers and the screens, as the main loop turns.
    void pumpAll(int turns = 12) {
        for (int i = 0; i < turns; ++i) {
            pumpEvents();
            rig.pump(1);
        }
    }
    // One line of input at a time, so a click's messages have all been
    // handled (and its requests answered) before the next line.
    void play(const std::string& script) {
        std::size_t start = 0;
        while (start < script.size()) {
            std::size_t end = script.find('\n', start);
            if (end == std::string::npos) end = script.size();
            rig.play(script.substr(start, end - start) + "\n");
            pumpAll();
            start = end + 1;
        }
    }
    // The service lists these records under the file id.
    template <class Record>
    void serve(int fid, int table, const std::vector<Record>& records) {
        Served& list = served_[fid];
        list.row = tableByCode(table);
        list.records.clear();
        for (const Record& r : records) {
            std::uint8_t bytes[600];
            int n = encodeRecord(*list.row, &r, bytes);
            list.records.emplace_back(bytes, bytes + n);
        }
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
        for (const NbMessage& nb : held_)
            answerDatabase(nb);
        held_.clear();
        pumpAll();
    }
    // List opens wait for releaseOpens.
    void holdOpens() { holdingOpens_ = true; }
    void releaseOpens() {
        holdingOpens_ = false;
        for (const NbMessage& r : heldOpens_)
            service.sendNb(r);
        heldOpens_.clear();
        pumpAll();
    }

    // The record of the last request of a type to a table, decoded; false when none.
    template <class Record>
    bool lastRecord(std::uint8_t type, int table, Record& out) const {
        const RecordTableRow& row = *tableByCode(table);
        for (auto it = service.requests.rbegin(); it != service.requests.rend(); ++it) {
            if (it->nb.type != type || std::strcmp(it->nb.u.obj.object, row.name) != 0) continue;
            out = Record{};
            return decodeRecord(row, it->body.data(), &out, std::int32_t(it->body.size())) > 0;
        }
        return false;
    }
    int requestsOf(std::uint8_t type) const { return service.countNb(type); }
    // The open, the last read and the close of another screen's list, on "A".
    void answersOfAnotherList(int fid) {
        Aopen open(fid, 1, 0);
        Anext next(fid, 0);
        Aclose close(fid, 1);
        for (Message* m : std::initializer_list<Message*>{&open, &next, &close})
            routerA->send(m);
        pumpAll();
    }
    // The last list opened: its object path and filter.
    std::string lastOpen() const {
        const NbMessage* nb = service.lastRequest(Popen);
        if (nb == nullptr) return "";
        return std::string(nb->u.open.name) + "|" + nb->u.open.filter;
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

    ScreenRig rig;

private:
    struct Served {
        const RecordTableRow* row = nullptr;
        std::vector<std::vector<std::uint8_t>> records;
    };

    bool answer(const NbMessage& nb) {
        NbMessage r{};
        switch (nb.type) {
        case Popen:
            r.type = Ropen;
            r.u.open.fid = nb.u.open.fid;
            r.u.open.seq = 1;
            if (holdingOpens_)
                heldOpens_.push_back(r);
            else
                service.sendNb(r);
            return true;
        case Pread: {
            Served& list = served_[nb.u.io.fid];
            std::vector<std::uint8_t> data;
            if (list.row != nullptr)
                for (std::size_t i = std::size_t(nb.u.io.offset) / list.row->slotSize;
                     i < list.records.size() && data.size() < 900; ++i)
                    data.insert(data.end(), list.records[i].begin(), list.records[i].end());
            r.type = Rread;
            r.u.io.fid = nb.u.io.fid;
            r.u.io.count = std::uint32_t(data.size());
            r.u.io.data = data.data();
            service.sendNb(r);
            return true;
        }
        case Pclose:
            r.type = Rclose;
            r.u.open.fid = nb.u.fid;
            r.u.open.seq = 2;
            service.sendNb(r);
            return true;
        case Pcreate:
        case Pupdate:
        case Pdelete:
        case Pfind:
            if (holding_)
                held_.push_back(nb);
            else
                answerDatabase(nb);
            return true;
        default:
            return false;
        }
    }

    // Echoes the record sent (a find answers the record the test gave).
    void answerDatabase(const NbMessage& nb) {
        if (!refusal_.empty()) {
            service.sendError(refusal_.c_str());
            refusal_.clear();
            return;
        }
        const RecordTableRow* row = tableByName(nb.u.obj.object);
        AnyRecord record{};
        if (nb.type == Pfind && finds_.count(row->code) != 0) {
            std::memcpy(&record, finds_[row->code].data(), finds_[row->code].size());
        } else {
            const SeenRequest* seen = nullptr;
            for (auto it = service.requests.rbegin(); it != service.requests.rend(); ++it)
                if (it->nb.type == nb.type) {
                    seen = &*it;
                    break;
                }
            decodeRecord(*row, seen->body.data(), &record, std::int32_t(seen->body.size()));
        }
        std::uint8_t reply = nb.type == Pcreate   ? Rcreate
                             : nb.type == Pupdate ? Rupdate
                             : nb.type == Pdelete ? Rdelete
                                                  : Rfind;
        service.sendRecord(reply, row->name, &record);
    }

    std::map<int, Served> served_;
    std::map<int, std::vector<std::uint8_t>> finds_;
    std::string refusal_;
    bool holding_ = false;
    std::vector<NbMessage> held_;
    bool holdingOpens_ = false;
    std::vector<NbMessage> heldOpens_;
};

// A screen's widgets by name, from whichever of its panel lists holds them.
inline Field* fieldNamed(Panel& p, const char* name) {
    for (PtrVectorOf<DataEntry>* list : {&p.entries, &p.shownEntries})
        for (DataEntry* e : *list)
            if (e->type == DataEntry::kField &&
                std::strcmp(static_cast<Field*>(e->widget)->name, name) == 0)
                return static_cast<Field*>(e->widget);
    for (IntRangeField* r : p.intRangeFields)
        if (std::strcmp(r->field->name, name) == 0) return r->field;
    for (DateRangeField* r : p.dateRangeFields)
        if (std::strcmp(r->field->name, name) == 0) return r->field;
    return nullptr;
}
inline std::string textOf(Panel& p, const char* name) {
    Field* f = fieldNamed(p, name);
    return f != nullptr ? f->GetText() : "(no field)";
}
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
