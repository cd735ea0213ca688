#pragma once
// The screens of the board on the screen rig, with the client API logged in
// to a scripted service that records every request: the test answers them
// through the service, or on router "A" as the API would.

#include "ApiFixture.h"
#include "GoldenImage.h"
#include "ScreenRig.h"
#include "Widgets.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "framework/Process.h"
#include "framework/RecordHandle.h"
#include "service/ClientApi.h"
#include "service/CommStack.h"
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
#include <ctime>
#include <map>
#include <memory>
#include <string>

// Sends on "A" without a destination, so the newest screen gets it.
class ApiStandIn : public Process {
public:
    ApiStandIn() : Process("api"), port_(routerA, this) {}
    void service(Message*) override {}
    void answer(Message& m) { port_.send(&m); }

private:
    Port port_;
};

class BoardFixture : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        login("JOE");
        releaseBrowsers();
        connectionLost = serviceUnavailable = 0;
        theParam = new Param();
        theParam->currentNickname = "JOE";
        theParam->serviceYear = 125;
        theParam->serviceMonth = 5; // June
        theParam->serviceDay = 20;
        theParam->serviceHour = 14;
        theParam->serviceMinute = 30;
        theParam->serviceSecond = 7;
        // The service's clock read 2025-06-20 14:30:07 at the login; times are UTC.
        theParam->serviceClockAtLogin = 1750429807;
        theParam->localClockAtLogin = clock.now();
        setenv("TZ", "UTC", 1);
        tzset();
        for (const char* g : {"CHESS", "GOLF", "RACER"})
            appendGame(theParam->games, new GameEntry(g, "C:\\GAMES\\X"));
        api = std::make_unique<ApiStandIn>();
    }

    void TearDown() override {
        closeScreens();
        api.reset();
        ApiTest::TearDown();
        delete theParam;
        theParam = nullptr;
        connectionLost = serviceUnavailable = 0;
        unsetenv("TZ");
        tzset();
    }

    // Each test deletes its screens here, before the API goes.
    virtual void closeScreens() {}

    void answer(Message& m) {
        api->answer(m);
        pumpAll();
    }

    // The API's routers and the screens, as the main loop turns.
    void pumpAll(int turns = 8) {
        for (int i = 0; i < turns; ++i) {
            pumpEvents();
            rig.pump(1);
        }
    }
    // Plays an input script, then lets the requests reach the service.
    void play(const std::string& script) {
        rig.play(script);
        pumpAll();
    }

    // The record of the last request of a type and table, decoded; false when none.
    template <class Record>
    bool lastRecord(std::uint8_t type, int table, Record& out) {
        const RecordTableRow& row = *tableByCode(table);
        for (auto it = service.requests.rbegin(); it != service.requests.rend(); ++it) {
            if (it->nb.type != type || std::strcmp(it->nb.u.obj.object, row.name) != 0) continue;
            out = Record{};
            return decodeRecord(row, it->body.data(), &out, std::int32_t(it->body.size())) > 0;
        }
        return false;
    }

    // A proposal record lent to an Anext, as a browser lends it.
    proposal& offer(int id, const char* player, const char* game, const char* start = "NOW") {
        proposals_.push_back(std::make_unique<proposal>(record(id, player, game, start)));
        return *proposals_.back();
    }
    static proposal record(int id, const char* player, const char* game,
                           const char* start = "NOW") {
        proposal p{};
        p.id = id;
        std::strcpy(p.player, player);
        std::strcpy(p.game, game);
        std::strcpy(p.start, start);
        p.number = 2;
        p.minskill = 1;
        p.maxskill = 10;
        p.online = 'I';
        p.parlomexcompliant = 'A';
        return p;
    }

    void deliver(int fid, proposal& p) {
        Anext next(fid, recordHandle(&p));
        answer(next);
    }

    // Aopen, one Anext a record, the last Anext and Aclose of one list.
    void list(int fid, std::initializer_list<proposal*> records) {
        Aopen open(fid, 1, 0);
        answer(open);
        for (proposal* p : records)
            deliver(fid, *p);
        Anext end(fid, 0);
        answer(end);
        Aclose close(fid, 1);
        answer(close);
    }

    // The service answers the lists of a file id with these records, read by
    // slots; holdOpens keeps the open replies back until releaseOpens.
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
        service.onRequest = [this](const NbMessage& nb) { return answerList(nb); };
    }
    void serveProposals(int fid, const std::vector<proposal>& records) {
        serve(fid, TableProposal, records);
    }
    void holdOpens() { holding_ = true; }
    void releaseOpens() {
        holding_ = false;
        for (const NbMessage& r : held_)
            service.sendNb(r);
        held_.clear();
    }

    ScreenRig rig;
    std::unique_ptr<ApiStandIn> api;

private:
    struct Served {
        const RecordTableRow* row = nullptr;
        std::vector<std::vector<std::uint8_t>> records;
    };

    bool answerList(const NbMessage& nb) {
        NbMessage r{};
        switch (nb.type) {
        case Popen:
            r.type = Ropen;
            r.u.open.fid = nb.u.open.fid;
            r.u.open.seq = 1;
            if (holding_)
                held_.push_back(r);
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
            service.sendRead(nb.u.io.fid, data);
            return true;
        }
        case Pclose:
            service.sendClose(nb.u.fid, 2);
            return true;
        default:
            return false;
        }
    }

    std::vector<std::unique_ptr<proposal>> proposals_;
    std::map<int, Served> served_;
    bool holding_ = false;
    std::vector<NbMessage> held_;
};
