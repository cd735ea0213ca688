// Lists: snapshots read by slot offsets, whole records within the cap, and
// the paths and filters of the screens.

#include "ServiceFixture.h"

#include "matchmaker/Lists.h"

#include <algorithm>
#include <ctime>
#include <functional>

namespace mmtest {
namespace {

// Exercises the lists that the service gives a logged-in client: which records a path and filter
// select, in what order, and how they are cut into reads. The helpers reduce a fetched list to
// nicknames or names, so one vector comparison covers both content and order. Tests of offsets,
// snapshots and the limit on open lists send Popen, Pread and Pclose themselves; the open comes
// first because a read names its list only by fid. Expected rows rest on records already in the
// store when a test begins, plus what the test adds. The date parser is tested apart, without a
// service.
class ListsTest : public ServiceTest {
protected:
    // Proposers in the order the service lists them. Nothing is sorted or merged, so a wrong order
    // fails a test and a user with two matching proposals appears twice.
    std::vector<std::string> proposers(Client& c, const char* filter) {
        std::vector<std::string> out;
        for (const proposal& p : list<proposal>(c, TableProposal, 1, "registry/proposal", filter))
            out.push_back(p.player);
        return out;
    }
    std::vector<std::string> names(Client& c, TableCode code, int fid, const char* path,
                                   const char* filter) {
        std::vector<std::string> out;
        // The table's own description gives the byte offset of its name field, so one helper
        // serves clubs, ladders, leagues and knockouts without knowing their structs. The table
        // must have a field called name, because the result of recordField is dereferenced at
        // once.
        for (const AnyRecord& r : list<AnyRecord>(c, code, fid, path, filter))
            out.push_back(reinterpret_cast<const char*>(&r) +
                          recordField(*tableByCode(code), "name")->offset);
        return out;
    }
    // Start NOW and skills 1 to 10 are chosen to pass the filters used with this helper. A failed
    // assertion ends only the helper, and the calling test goes on.
    void propose(Client& c, int count, const char* game = "CHESS") {
        for (int i = 0; i < count; ++i) {
            // Zeroed so that fields not set here, the id among them, go out as zero.
            proposal p{};
            std::snprintf(p.player, sizeof p.player, "%s", c.nick.c_str());
            std::strcpy(p.game, game);
            std::strcpy(p.start, "NOW");
            p.minskill = 1;
            p.maxskill = 10;
            sendRecord(c, Pcreate, TableProposal, p);
            // Each creation is answered before the next is sent, which also keeps the client's
            // queue empty for the caller.
            ASSERT_EQ(c.only().type(), Rcreate);
        }
    }
};

TEST_F(ListsTest, AListLongerThanOneReadIsReadBySlotsToTheEnd) {
    Client& eve = login("EVE", "GOLF18");
    // Thirty more on top of the three that ANN can already see are too many for one capped reply,
    // so the reading must continue at later offsets.
    propose(eve, 30);
    Client& ann = login("ANN", "SECRET");
    std::int32_t size = 0;
    std::vector<Reply> reads =
        browse(ann, TableProposal, 1, "registry/proposal", "ANN,NOW,1,10,*,*,*", &size);
    // CAROL, BOB, DAVE's for the LIONS (ANN is a member) and the thirty of EVE.
    const std::int32_t slot = tableByCode(TableProposal)->slotSize;
    // The size announced at the open is in bytes and must be a whole number of slots, since the
    // division below turns it into a count of records.
    ASSERT_EQ(size % slot, 0);
    std::size_t total = 0;
    for (const Reply& r : reads) {
        EXPECT_LE(r.nb.u.io.count, 1024u) << "within the cap";
        total += r.records<proposal>(TableProposal).size();
    }
    // Guards the test itself: if everything fitted in one reply, nothing would be shown about
    // continuing from an offset.
    EXPECT_GT(reads.size(), 1u);
    EXPECT_EQ(total, std::size_t(size / slot));
    EXPECT_EQ(total, 33u);
}

TEST_F(ListsTest, AReadStartsAtTheSlotItsOffsetNames) {
    Client& ann = login("ANN", "SECRET");
    NbMessage open{};
    open.type = Popen;
    open.u.open.fid = 4;
    std::strcpy(open.u.open.name, "registry/club");
    // ANN is outside just one club, so the list is a single slot long and every offset below can
    // be judged against it.
    std::strcpy(open.u.open.filter, "ANN,NonMember");
    send(ann, open);
    ASSERT_EQ(ann.only().type(), Ropen);
    const std::int32_t slot = tableByCode(TableClub)->slotSize;
    // Offset 0 gives the record and offset slot, the end of the list, gives none. Offset slot - 1
    // still lies within slot 0, so the record comes whole and not from its last byte. A negative
    // offset counts as the start.
    struct Case {
        std::int32_t offset;
        std::vector<std::string> expect;
    } cases[] = {{0, {"EAGLES"}}, {slot, {}}, {slot - 1, {"EAGLES"}}, {-5, {"EAGLES"}}};
    for (const Case& k : cases) {
        NbMessage read{};
        read.type = Pread;
        read.u.io.fid = 4;
        read.u.io.offset = k.offset;
        read.u.io.count = 4096;
        send(ann, read);
        std::vector<std::string> got;
        for (const club& c : ann.only().records<club>(TableClub))
            got.push_back(c.name);
        EXPECT_EQ(got, k.expect) << "offset " << k.offset;
    }
}

TEST_F(ListsTest, UnknownFilesAndPathsAreStillAnswered) {
    Client& ann = login("ANN", "SECRET");
    NbMessage read{};
    read.type = Pread;
    // No list was opened under fid 9. The read is answered as an empty one with the fid repeated,
    // not with an Rerror.
    read.u.io.fid = 9;
    read.u.io.count = 4096;
    send(ann, read);
    Reply r = ann.only();
    EXPECT_EQ(r.type(), Rread);
    EXPECT_EQ(r.nb.u.io.fid, 9);
    EXPECT_EQ(r.nb.u.io.count, 0u);
    // Closing a fid that was never opened gets the ordinary answer too.
    sendId(ann, Pclose, 9);
    Reply closed = ann.only();
    EXPECT_EQ(closed.type(), Rclose);
    EXPECT_EQ(closed.nb.u.open.fid, 9);
    for (const char* path : {"playing", "selected", "who", "registry/nothing", "room/x", ""}) {
        // Starts at -1 so that the zero expected below has to come from the answer to the open.
        std::int32_t size = -1;
        EXPECT_TRUE(browse(ann, TableUser, 3, path, "", &size).empty()) << path;
        EXPECT_EQ(size, 0) << path;
    }
}

TEST_F(ListsTest, APeerThatOpensTooManyListsGetsEmptyOnes) {
    Client& ann = login("ANN", "SECRET");
    NbMessage open{};
    open.type = Popen;
    std::strcpy(open.u.open.name, "registry/club");
    std::strcpy(open.u.open.filter, "ANN,Member");
    std::vector<std::int32_t> sizes;
    // Forty lists are opened and none closed. The filter matches two clubs, so a size of zero can
    // only mean that the list was withheld.
    for (std::int32_t fid = 100; fid < 140; ++fid) {
        open.u.open.fid = fid;
        send(ann, open);
        Reply r = ann.only();
        ASSERT_EQ(r.type(), Ropen);
        sizes.push_back(r.nb.u.open.size);
    }
    // Index 31 is fid 131, the 32nd list and the last one served. Index 32 is fid 132, the first
    // beyond the limit, which still gets an Ropen but with size 0.
    EXPECT_GT(sizes[31], 0);
    EXPECT_EQ(sizes[32], 0);
    EXPECT_EQ(sizes[39], 0);
    // Closing one makes room again.
    sendId(ann, Pclose, 100);
    EXPECT_EQ(ann.only().type(), Rclose);
    // Forty opens less one close would leave 39, yet this one is served. The eight empty lists
    // therefore took no place, and closing fid 100 brought the count from 32 to 31.
    open.u.open.fid = 200;
    send(ann, open);
    EXPECT_GT(ann.only().nb.u.open.size, 0);
}

// A Board filter reads: nickname, time, lowest and highest skill, game, proposer, club, where *
// accepts anything. The time is NOW, TODAY or a pair of dates, which makes the filter one field
// longer. MYDIARY replaces everything after the nickname.
TEST_F(ListsTest, BoardFilterSelectsByTimeSkillGameProposerAndClub) {
    Client& ann = login("ANN", "SECRET");
    Client& bob = login("BOB", "PASSWORD");
    // BOB: RACER 3-8 open; CAROL: CHESS 1-10 open; DAVE: TANKS for LIONS; EVE: GOLF for BOB.
    struct Case {
        // Visibility depends on the user as well as the filter. ANN sees DAVE's proposal as a
        // member of LIONS, BOB does not; BOB sees EVE's because it is addressed to him.
        Client* who;
        // Skill ranges need only overlap: 9-10 keeps CAROL's 1-10 and drops BOB's 3-8. Years count
        // from 1900, so 100 to 200 means 2000 to 2100, while two digits wrap at 70: 00 to 69 means
        // 2000 to 2069, and 70 is 1970.
        const char* filter;
        // An empty vector is a real expectation: a filter that cannot be parsed selects nothing
        // and neither fails nor shows the whole Board.
        std::vector<std::string> expect;
    } cases[] = {
        {&ann, "ANN,NOW,1,10,*,*,*", {"CAROL", "BOB", "DAVE"}},
        {&bob, "BOB,NOW,1,10,*,*,*", {"CAROL", "BOB", "EVE"}},
        {&ann, "ANN,NOW,9,10,*,*,*", {"CAROL", "DAVE"}},
        {&ann, "ANN,TODAY,1,10,RACER,*,*", {"BOB"}},
        {&ann, "ANN,NOW,1,10,*,CAROL,*", {"CAROL"}},
        {&ann, "ANN,NOW,1,10,*,*,LIONS", {"DAVE"}},
        {&ann, "ANN,01/01/100,31/12/200,1,10,CHESS,*,*", {"CAROL"}},
        {&ann, "ANN,01/01/70,31/12/70,1,10,*,*,*", {}},
        {&ann, "ANN,01/01/00,31/12/69,1,10,CHESS,*,*", {"CAROL"}}, // as the client writes years
        {&ann, "ANN,MYDIARY", {}},
        {&bob, "BOB,MYDIARY", {"BOB", "EVE"}},
        {&ann, "nonsense", {}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(proposers(*k.who, k.filter), k.expect) << k.filter;
}

TEST(ServiceDay, TwoDigitYearsAreTheClientsAndLongerOnesCountFromNineteenHundred) {
    // Two-digit years below 70 get 100 added, so 26 becomes 126 and 69 becomes 169, while 70 and
    // 99 stay. Three digits are taken as they are. The day comes first, which is why 05/13/26 is
    // refused for its month 13. A time needs its seconds: 14:30 alone is refused, but leaving the
    // time out means midnight.
    struct Case {
        const char* text;
        bool ok;
        // The year counts from 1900 as in std::tm, but the month runs from 1 to 12, unlike tm_mon.
        // Seconds count from midnight, so 14:30:00 is 52200.
        int year, month, day, seconds;
    } cases[] = {
        {"05/03/26 14:30:00", true, 126, 3, 5, 14 * 3600 + 30 * 60},
        {"05/03/00", true, 100, 3, 5, 0},
        {"31/12/69", true, 169, 12, 31, 0},
        {"01/01/70", true, 70, 1, 1, 0},
        {"01/01/99", true, 99, 1, 1, 0},
        {"05/03/125 14:30:00", true, 125, 3, 5, 14 * 3600 + 30 * 60},
        {"05/13/26", false, 0, 0, 0, 0},
        {"05/03/26 14:30", false, 0, 0, 0, 0},
        {"NOW", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ServiceDay d;
        ASSERT_EQ(parseServiceDay(c.text, d), c.ok) << c.text;
        // What a refused text leaves in the result is not part of the contract checked here.
        if (!c.ok) continue;
        EXPECT_EQ(d.year, c.year) << c.text;
        EXPECT_EQ(d.month, c.month) << c.text;
        EXPECT_EQ(d.day, c.day) << c.text;
        EXPECT_EQ(d.seconds, c.seconds) << c.text;
    }
}

TEST_F(ListsTest, AProposalForLaterTodayIsOnTodaysBoardInTheClientsDateForm) {
    Client& ann = login("ANN", "SECRET");
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char start[32];
    // The remainders keep each part at two digits, so tm_year 126 is written as 26 and has to be
    // read back as 126. The last second of the day keeps the start ahead of the clock at almost
    // any hour the test runs.
    std::snprintf(start, sizeof start, "%02d/%02d/%02d 23:59:59", tm.tm_mday % 100,
                  (tm.tm_mon + 1) % 100, tm.tm_year % 100);
    proposal p = newProposal("ANN", "GOLF");
    // Copies at most one byte less than the field holds, so its last byte stays as newProposal
    // left it.
    std::memcpy(p.start, start, std::min(std::strlen(start), sizeof p.start - 1));
    sendRecord(ann, Pcreate, TableProposal, p);
    ASSERT_EQ(ann.only().type(), Rcreate);
    // EVE's GOLF proposal is addressed to BOB and hidden from ANN, so only the new one can appear.
    std::vector<std::string> today = proposers(ann, "ANN,TODAY,1,10,GOLF,*,*");
    EXPECT_EQ(today, std::vector<std::string>{"ANN"}) << start;
}

TEST_F(ListsTest, ProposalsShowWhetherTheirProposerIsOnlineAndHideWithdrawals) {
    Client& carol = login("CAROL", "CHECKMAT");
    Client& ann = login("ANN", "SECRET");
    std::vector<proposal> seen =
        list<proposal>(ann, TableProposal, 1, "registry/proposal", "ANN,NOW,1,10,*,*,*");
    // The rows are CAROL, BOB and DAVE in that order; the checks by index below depend on it.
    ASSERT_EQ(seen.size(), 3u);
    // CAROL is logged in and shows I; BOB has a proposal but no connection and shows O.
    EXPECT_EQ(seen[0].online, 'I') << seen[0].player;
    EXPECT_EQ(seen[1].online, 'O') << seen[1].player;
    // The proposer withdraws by an update that names the proposal by id and sets status W. The
    // record stays in the store and only drops off the Board.
    proposal w{};
    w.id = seen[0].id;
    w.status = 'W';
    sendRecord(carol, Pupdate, TableProposal, w);
    ASSERT_EQ(carol.only().type(), Rupdate);
    EXPECT_EQ(proposers(ann, "ANN,NOW,1,10,*,*,*"), (std::vector<std::string>{"BOB", "DAVE"}));
}

TEST_F(ListsTest, MyDiaryHoldsWhatTheUserProposedOrOffered) {
    Client& ann = login("ANN", "SECRET");
    // ANN has proposed nothing herself and her diary starts empty, so BOB's proposal can only
    // enter it through this offer.
    offer o{};
    o.proposal = proposalOf("BOB");
    std::strcpy(o.player, "ANN");
    o.type = 'P';
    sendRecord(ann, Pcreate, TableOffer, o);
    ASSERT_EQ(ann.only().type(), Rcreate);
    EXPECT_EQ(proposers(ann, "ANN,MYDIARY"), (std::vector<std::string>{"BOB"}));
}

TEST_F(ListsTest, TheOfferListShowsEachOfferAndWhetherItsPlayerIsOnline) {
    Client& carol = login("CAROL", "CHECKMAT");
    const std::int32_t pid = proposalOf("CAROL");
    // Sent by CAROL because the offers are for her proposal. A or R becomes the status letter of
    // the row.
    auto answer = [&](const char* nick, char status) {
        offer o{};
        o.proposal = pid;
        std::strcpy(o.player, nick);
        o.status = status;
        sendRecord(carol, Pupdate, TableOffer, o);
        ASSERT_EQ(carol.only().type(), Rupdate);
    };
    Client& ann = login("ANN", "SECRET");
    Client& bob = login("BOB", "PASSWORD");
    Client& dave = login("DAVE", "TANKS1");
    Client& eve = login("EVE", "GOLF18");
    for (Client* c : {&ann, &bob, &dave, &eve})
        ASSERT_NO_FATAL_FAILURE(createOffer(*c, pid));
    ASSERT_NO_FATAL_FAILURE(createOffer(ann, proposalOf("BOB"))); // not in this list
    answer("ANN", 'A');
    answer("BOB", 'R');
    const std::string path = "registry/offer/" + std::to_string(pid);
    // Each row as nickname, type, status and the online flag.
    auto rows = [&] {
        std::vector<std::string> out;
        for (const offer& o : list<offer>(carol, TableOffer, 8, path.c_str(), "")) {
            // ANN's second offer, for BOB's proposal, would be caught here if the list were not
            // limited to the id in its path.
            EXPECT_EQ(o.proposal, pid);
            // Starting from a std::string makes each + append a character; with the bare array it
            // would be pointer arithmetic.
            out.push_back(std::string(o.player) + " " + o.type + o.status + o.online);
        }
        return out;
    };
    // ANN PAI reads as type P, status A, online I; an unanswered offer has status P. The steps
    // build on each other in one service, so BOB stays O in every step after he leaves. Only the
    // online letter changes, as an offer outlives its player's connection.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<std::string> expect;
    } steps[] = {
        {"all online", [] {}, {"ANN PAI", "BOB PRI", "DAVE PPI", "EVE PPI"}},
        {"BOB left the service",
         [&] {
             NbMessage leave{};
             leave.type = Pleave;
             std::strcpy(leave.u.leave.nick, "BOB");
             std::strcpy(leave.u.leave.reason, "User disconnected");
             send(bob, leave);
         },
         {"ANN PAI", "BOB PRO", "DAVE PPI", "EVE PPI"}},
        {"DAVE's line dropped",
         [&] { service->close(dave.id); },
         {"ANN PAI", "BOB PRO", "DAVE PPO", "EVE PPI"}},
        {"DAVE is back",
         [&] { login("DAVE", "TANKS1"); },
         {"ANN PAI", "BOB PRO", "DAVE PPI", "EVE PPI"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(rows(), step.expect);
    }
}

TEST_F(ListsTest, CompetitionListsFollowMembership) {
    Client& ann = login("ANN", "SECRET");
    // Member and NonMember split a table between them: no name appears in both lists.
    EXPECT_EQ(names(ann, TableClub, 2, "registry/club", "ANN,Member"),
              (std::vector<std::string>{"CHESS MASTERS", "LIONS"}));
    EXPECT_EQ(names(ann, TableClub, 2, "registry/club", "ANN,NonMember"),
              (std::vector<std::string>{"EAGLES"}));
    EXPECT_EQ(names(ann, TableLadder, 3, "registry/ladder", "ANN,Member"),
              (std::vector<std::string>{"CHESS LADDER", "TANK LADDER"}));
    EXPECT_EQ(names(ann, TableLadder, 3, "registry/ladder", "ANN,NonMember"),
              (std::vector<std::string>{"RACING LADDER"}));
    EXPECT_EQ(names(ann, TableLeague, 4, "registry/league", "ANN,Member"),
              (std::vector<std::string>{"GOLF LEAGUE"}));
    EXPECT_EQ(names(ann, TableLeague, 4, "registry/league", "ANN,NonMember"),
              (std::vector<std::string>{"TANK LEAGUE"}));
    EXPECT_EQ(names(ann, TableKnockout, 5, "registry/knockout", "ANN,Member"),
              (std::vector<std::string>{"RACER CUP"}));
    // Club records carry their password so that the client can ask for it.
    std::vector<club> clubs = list<club>(ann, TableClub, 2, "registry/club", "ANN,Member");
    // Index 1 is LIONS, by the order checked at the top of this test.
    EXPECT_STREQ(clubs[1].password, "ROAR");
}

TEST_F(ListsTest, ClubPasswordsCanBeLeftOutOfLists) {
    // The setting is changed before makeService and ANN logs in after it, so that her connection
    // belongs to the service built with it.
    config.sendClubPasswords = false;
    makeService();
    Client& ann = login("ANN", "SECRET");
    for (const club& c : list<club>(ann, TableClub, 2, "registry/club", "ANN,Member"))
        EXPECT_STREQ(c.password, "") << c.name;
}

TEST_F(ListsTest, TablesOfCompetitionsInTheirOrder) {
    Client& ann = login("ANN", "SECRET");
    std::vector<std::string> members;
    for (const clubmember& m :
         list<clubmember>(ann, TableClubmember, 6, "registry/clubmember", "LIONS"))
        members.push_back(m.player);
    EXPECT_EQ(members, (std::vector<std::string>{"CAROL", "DAVE", "ANN"}));

    std::vector<std::string> ladder;
    laentrant moved{};
    // The whole record is fetched first, because the update writes all of it back with only the
    // position changed.
    ASSERT_TRUE(store.first(TableLaentrant, {Match("player", "CAROL")}, moved));
    moved.position = 9; // the order is by position, not by arrival
    ASSERT_TRUE(store.update(*tableByCode(TableLaentrant), &moved));
    for (const laentrant& e :
         list<laentrant>(ann, TableLaentrant, 12, "registry/laentrant", "CHESS LADDER"))
        ladder.push_back(e.player);
    EXPECT_EQ(ladder, (std::vector<std::string>{"ANN", "EVE", "CAROL"}));

    // A number after the comma in the key picks another group of the same league. Within a group
    // the entrants run from most points to fewest, so EVE with 9 comes before BOB with 7.
    auto league = [&](const char* key) {
        std::vector<std::string> out;
        for (const leentrant& e :
             list<leentrant>(ann, TableLeentrant, 13, "registry/leentrant", key))
            out.push_back(std::string(e.player) + ":" + std::to_string(e.points));
        return out;
    };
    EXPECT_EQ(league("GOLF LEAGUE"), (std::vector<std::string>{"EVE:9", "BOB:7", "ANN:4"}));
    EXPECT_EQ(league("GOLF LEAGUE,2"), (std::vector<std::string>{"CAROL:6", "DAVE:0"}));

    std::vector<std::string> draw;
    for (const kndraw& d : list<kndraw>(ann, TableKndraw, 14, "registry/kndraw", "RACER CUP"))
        draw.push_back(std::to_string(d.round) + "." + std::to_string(d.match) + " " + d.player1 +
                       "-" + d.player2);
    // Rows are written as round.match, so both matches of round 1 come before the one of round 2.
    EXPECT_EQ(draw, (std::vector<std::string>{"1.1 BOB-ANN", "1.2 EVE-DAVE", "2.1 BOB-EVE"}));
}

TEST_F(ListsTest, ParameterListsOfAProposalAndOfAGame) {
    Client& ann = login("ANN", "SECRET");
    // The filter of this path is the proposal's id as decimal text.
    std::string pid = std::to_string(proposalOf("CAROL"));
    std::vector<std::string> current;
    for (const parameter& p :
         list<parameter>(ann, TableParameter, 9, "registry/parameter/proposal", pid.c_str()))
        current.push_back(std::string(p.name) + "=" + p.value);
    EXPECT_EQ(current, (std::vector<std::string>{"TIME=10", "COLOUR=RANDOM"}));
    std::vector<std::string> values;
    for (const parameter& p :
         list<parameter>(ann, TableParameter, 10, "registry/parameter/game", "CHESS,TIME")) {
        EXPECT_STREQ(p.name, "TIME");
        // Proposal 0 marks a value that the game allows, as opposed to one chosen for a particular
        // proposal.
        EXPECT_EQ(p.proposal, 0);
        values.push_back(p.value);
    }
    // The values are not in text order, which would put 10 before 5.
    EXPECT_EQ(values, (std::vector<std::string>{"5", "10", "30", "60"}));
    EXPECT_TRUE(
        list<parameter>(ann, TableParameter, 10, "registry/parameter/game", "CHESS,X").empty());
}

TEST_F(ListsTest, TheSnapshotIsTakenAtTheOpen) {
    Client& ann = login("ANN", "SECRET");
    Client& eve = login("EVE", "GOLF18");
    NbMessage open{};
    open.type = Popen;
    open.u.open.fid = 1;
    std::strcpy(open.u.open.name, "registry/proposal");
    std::strcpy(open.u.open.filter, "ANN,NOW,1,10,*,*,*");
    send(ann, open);
    std::int32_t size = ann.only().nb.u.open.size;
    // These match ANN's filter and would be on her Board if she opened it now, but her list was
    // fixed before they existed.
    propose(eve, 3);
    NbMessage read{};
    read.type = Pread;
    read.u.io.fid = 1;
    read.u.io.count = 4096;
    send(ann, read);
    // The number of records read, turned back into bytes, must equal the size given at the open; a
    // list rebuilt at the read could hold more than was announced.
    EXPECT_EQ(std::int32_t(ann.only().records<proposal>(TableProposal).size()) *
                  tableByCode(TableProposal)->slotSize,
              size);
}

} // namespace
} // namespace mmtest
