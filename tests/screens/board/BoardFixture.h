#pragma once
// The screens of the board on the screen rig, with the client API initialised
// but not connected: the screens' px calls are taken and go nowhere, and the
// test answers them on router "A" as the API would.

#include "GoldenImage.h"
#include "ScreenRig.h"

#include "framework/LoopbackRouter.h"
#include "framework/Messages.h"
#include "framework/Port.h"
#include "framework/Process.h"
#include "framework/RecordHandle.h"
#include "service/ClientApi.h"
#include "shell/Globals.h"
#include "shell/Param.h"

#include <gtest/gtest.h>

#include <cstring>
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

class BoardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(pxInit(), 0);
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
        for (const char* g : {"CHESS", "GOLF", "RACER"})
            appendGame(theParam->games, new GameEntry(g, "C:\\GAMES\\X"));
        api = std::make_unique<ApiStandIn>();
    }

    void TearDown() override {
        closeScreens();
        api.reset();
        pxExit();
        releaseBrowsers();
        delete theParam;
        theParam = nullptr;
        connectionLost = serviceUnavailable = 0;
    }

    // Each test deletes its screens here, before the API goes.
    virtual void closeScreens() {}

    void answer(Message& m) {
        api->answer(m);
        rig.pump();
    }

    // A proposal record lent to an Anext, as a browser lends it.
    proposal& offer(int id, const char* player, const char* game, const char* start = "NOW") {
        proposals_.push_back(std::make_unique<proposal>());
        proposal& p = *proposals_.back();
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

    ScreenRig rig;
    std::unique_ptr<ApiStandIn> api;

private:
    std::vector<std::unique_ptr<proposal>> proposals_;
};
