// The requests of the club and competition screens as they come one after
// another: a search, a join with the club's password, the tables, and a
// challenge from a ladder; and a seed whose every table has rows to show.

#include "ServiceFixture.h"

namespace mmtest {
namespace {

// Plays the request sequences of the club, league and ladder screens against the seeded store,
// with one logged-in client for each player. Lists are fetched by table, path and a filter text
// that names the player or the group, and their rows show whether an earlier create or delete took
// effect. Joining is done by creating a membership or entrant record, and a challenge by creating
// a proposal with an opponent. The last test walks the seed itself and compares what the store
// holds with what the lists return.
class CompetitionsTest : public ServiceTest {
protected:
    template <class T>
    std::vector<std::string> names(Client& c, TableCode code, std::int32_t fid, const char* path,
                                   const std::string& filter) {
        std::vector<std::string> out;
        // Works only for record types with a name field, such as club, league and knockout. Member
        // and entrant rows have a player instead, so the tests collect those in loops of their
        // own.
        for (const T& r : list<T>(c, code, fid, path, filter.c_str()))
            out.push_back(r.name);
        return out;
    }
    static bool has(const std::vector<std::string>& v, const char* what) {
        return std::find(v.begin(), v.end(), what) != v.end();
    }
};

TEST_F(CompetitionsTest, AClubWithAPasswordIsFoundJoinedShownAndLeft) {
    Client& bob = login("BOB", "PASSWORD");
    // The search shows the password, so that the client can ask for it before the join.
    std::vector<club> others = list<club>(bob, TableClub, 2, "registry/club", "BOB,NonMember");
    // The iterator points into the list above, which must stay unchanged while it is used.
    auto lions = std::find_if(others.begin(), others.end(),
                              [](const club& c) { return std::strcmp(c.name, "LIONS") == 0; });
    ASSERT_NE(lions, others.end());
    EXPECT_STREQ(lions->password, "ROAR");
    EXPECT_STREQ(lions->creator, "CAROL");

    // The record of club and player is the membership. The same one is sent again below to delete
    // it, which is how BOB leaves.
    clubmember m{};
    std::strcpy(m.club, "LIONS");
    std::strcpy(m.player, "BOB");
    sendRecord(bob, Pcreate, TableClubmember, m);
    Reply joined = bob.only();
    ASSERT_EQ(joined.type(), Rcreate) << joined.error();
    EXPECT_STREQ(joined.nb.u.obj.object, "clubmember");
    EXPECT_STREQ(joined.record<clubmember>().club, "LIONS");
    // Joining moves the club from BOB's NonMember list to his Member list; the delete at the end
    // moves it back.
    EXPECT_TRUE(has(names<club>(bob, TableClub, 2, "registry/club", "BOB,Member"), "LIONS"));
    std::vector<std::string> members;
    for (const clubmember& x :
         list<clubmember>(bob, TableClubmember, 6, "registry/clubmember", "LIONS"))
        members.push_back(x.player);
    EXPECT_TRUE(has(members, "BOB"));
    // The editor's find of another's club leaves the password out.
    club key{};
    std::strcpy(key.name, "LIONS");
    sendRecord(bob, Pfind, TableClub, key);
    Reply found = bob.only();
    ASSERT_EQ(found.type(), Rfind);
    // The list gave "ROAR" for the same club, so the two ways of reading it differ on purpose in
    // this one field.
    EXPECT_STREQ(found.record<club>().password, "");
    EXPECT_STREQ(found.record<club>().prospectus,
                 "The chess and tanks club of Eastham. Members only proposals on Fridays.");

    sendRecord(bob, Pdelete, TableClubmember, m);
    Reply left = bob.only();
    ASSERT_EQ(left.type(), Rdelete) << left.error();
    EXPECT_STREQ(left.nb.u.obj.object, "clubmember");
    EXPECT_TRUE(has(names<club>(bob, TableClub, 2, "registry/club", "BOB,NonMember"), "LIONS"));
}

TEST_F(CompetitionsTest, ALeagueFoundAmongTheOthersTakesTheNewcomerInTheDivisionWithRoom) {
    Client& bob = login("BOB", "PASSWORD");
    ASSERT_TRUE(
        has(names<league>(bob, TableLeague, 4, "registry/league", "BOB,NonMember"), "TANK LEAGUE"));
    // The division is left at 0 in the request. The service chooses it, and the reply carries the
    // 2 that it picked.
    leentrant e{};
    std::strcpy(e.league, "TANK LEAGUE");
    std::strcpy(e.player, "BOB");
    sendRecord(bob, Pcreate, TableLeentrant, e);
    Reply joined = bob.only();
    ASSERT_EQ(joined.type(), Rcreate) << joined.error();
    EXPECT_EQ(joined.record<leentrant>().division, 2) << "the first division is full";
    std::vector<std::string> second;
    for (const leentrant& x :
         list<leentrant>(bob, TableLeentrant, 13, "registry/leentrant", "TANK LEAGUE,2"))
        second.push_back(x.player);
    // The filter names league and division. The newcomer is listed after HARRY, who was there
    // before, so the order counts here as well as the names.
    EXPECT_EQ(second, (std::vector<std::string>{"HARRY", "BOB"}));
}

TEST_F(CompetitionsTest, AChallengeFromALadderIsOnTheBoardAndInTheDiaryOfTheChallenged) {
    Client& ann = login("ANN", "SECRET");
    Client& carol = login("CAROL", "CHECKMAT");
    Client& bob = login("BOB", "PASSWORD");
    proposal p = newProposal("ANN", "CHESS");
    // Naming an opponent limits the proposal to that player, and the ladder's name marks what the
    // challenge is for.
    std::strcpy(p.opponent, "CAROL");
    std::strcpy(p.ladder, "CHESS LADDER");
    sendRecord(ann, Pcreate, TableProposal, p);
    Reply made = ann.only();
    ASSERT_EQ(made.type(), Rcreate) << made.error();
    const std::int32_t id = made.record<proposal>().id;
    auto shows = [&](Client& c, const std::string& filter) {
        // Looks the proposal up by its id, since the list may hold others, and also requires that
        // the ladder's name came through intact.
        for (const proposal& x :
             list<proposal>(c, TableProposal, 1, "registry/proposal", filter.c_str()))
            if (x.id == id) return std::string(x.ladder) == "CHESS LADDER";
        return false;
    };
    // The first filter asks for the board and MYDIARY for the diary. CAROL must find the challenge
    // in both, and ANN has it in her diary as its proposer.
    EXPECT_TRUE(shows(carol, "CAROL,NOW,1,10,*,*,*"));
    EXPECT_TRUE(shows(carol, "CAROL,MYDIARY"));
    EXPECT_TRUE(shows(ann, "ANN,MYDIARY"));
    EXPECT_FALSE(shows(bob, "BOB,NOW,1,10,*,*,*")) << "a challenge is for the challenged";
}

TEST_F(CompetitionsTest, EveryTableOfTheSeedHasRowsToShow) {
    Client& ann = login("ANN", "SECRET");
    // The names come straight from the store while the rows are requested through ANN's
    // connection, so the filters are tested along with the seed.
    for (const club& c : store.all<club>(TableClub))
        EXPECT_FALSE(
            list<clubmember>(ann, TableClubmember, 6, "registry/clubmember", c.name).empty())
            << c.name;
    // One entrant would have nobody to challenge, so two are required.
    for (const ladder& l : store.all<ladder>(TableLadder))
        EXPECT_GE(list<laentrant>(ann, TableLaentrant, 12, "registry/laentrant", l.name).size(), 2u)
            << l.name;
    int leagues = 0;
    for (const league& l : store.all<league>(TableLeague)) {
        ++leagues;
        ASSERT_GE(l.numdiv, 2) << l.name;
        // Divisions are numbered from 1, and each is listed separately under a key such as "TANK
        // LEAGUE,2". An empty division therefore fails with its own key.
        for (int d = 1; d <= l.numdiv; ++d) {
            std::string key = std::string(l.name) + "," + std::to_string(d);
            EXPECT_FALSE(
                list<leentrant>(ann, TableLeentrant, 13, "registry/leentrant", key.c_str()).empty())
                << key;
        }
    }
    // Without this count, the loop over the leagues would also pass with an empty table.
    EXPECT_GE(leagues, 2);
    for (const knockout& k : store.all<knockout>(TableKnockout))
        EXPECT_FALSE(list<kndraw>(ann, TableKndraw, 14, "registry/kndraw", k.name).empty())
            << k.name;
    // Every demonstration player finds some of each kind to join.
    struct Player {
        const char* nick;
        const char* password;
    } players[] = {{"BOB", "PASSWORD"}, {"CAROL", "CHECKMAT"}, {"EVE", "GOLF18"}};
    for (const Player& who : players) {
        // Each player logs in for himself and asks for what he has not joined. ANN is left out
        // here because she is already connected, and is checked after the loop.
        Client& c = login(who.nick, who.password);
        std::string filter = std::string(who.nick) + ",NonMember";
        EXPECT_FALSE(names<league>(c, TableLeague, 4, "registry/league", filter).empty())
            << who.nick;
        EXPECT_FALSE(names<knockout>(c, TableKnockout, 5, "registry/knockout", filter).empty())
            << who.nick;
    }
    EXPECT_FALSE(names<league>(ann, TableLeague, 4, "registry/league", "ANN,NonMember").empty());
    EXPECT_FALSE(
        names<knockout>(ann, TableKnockout, 5, "registry/knockout", "ANN,NonMember").empty());
}

} // namespace
} // namespace mmtest
