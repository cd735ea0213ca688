// The database rules, table by table: keys instead of ids, who may change
// what, and what the service fills in itself.

#include "ServiceFixture.h"

namespace mmtest {
namespace {

// Each test logs in one or more clients, sends a zeroed record with a few fields filled in as a
// create, update, find or delete request, and takes the one reply with only(). A refusal is
// checked by its Rerror type or exact text, a success by the record that comes back. Where the
// reply cannot show the effect, the test reads the rows through store instead. The steps within a
// test build on each other: a refused request must leave the data as it was, or the accepted one
// after it would give another result.
class DatabaseTest : public ServiceTest {};

TEST_F(DatabaseTest, GameRegistrationNeedsAGameOfTheCatalogueAndMayRepeat) {
    Client& c = login("ANN", "SECRET");
    gameplayer g{};
    std::strcpy(g.player, "ANN");
    std::strcpy(g.game, "GOLF");
    sendRecord(c, Pcreate, TableGameplayer, g);
    Reply first = c.only();
    ASSERT_EQ(first.type(), Rcreate) << first.error();
    EXPECT_STREQ(first.nb.u.obj.object, "gameplayer");
    // Every login registers again: the same record comes back.
    sendRecord(c, Pcreate, TableGameplayer, g);
    Reply again = c.only();
    ASSERT_EQ(again.type(), Rcreate);
    // A second row would have an id of its own, so equal ids show that the repeat added nothing.
    EXPECT_EQ(again.record<gameplayer>().id, first.record<gameplayer>().id);

    std::strcpy(g.game, "PONG");
    sendRecord(c, Pcreate, TableGameplayer, g);
    EXPECT_EQ(c.only().error(), "PONG is not a Parlomex game");
    // The game is valid again, so the player's name is the only thing left to refuse: ANN is
    // logged in and the record names BOB.
    std::strcpy(g.game, "GOLF");
    std::strcpy(g.player, "BOB");
    sendRecord(c, Pcreate, TableGameplayer, g);
    EXPECT_EQ(c.only().type(), Rerror);
}

TEST_F(DatabaseTest, CallBackIsStored) {
    Client& c = login("BOB", "PASSWORD");
    callback cb{};
    std::strcpy(cb.player, "BOB");
    cb.available = 30;
    // Half past ten in the evening counted in minutes, 1350; the same sum is used for the reply
    // and for the stored row.
    cb.from = 22 * 60 + 30;
    sendRecord(c, Pcreate, TableCallback, cb);
    Reply r = c.only();
    ASSERT_EQ(r.type(), Rcreate);
    EXPECT_EQ(r.record<callback>().available, 30);
    EXPECT_EQ(r.record<callback>().from, 22 * 60 + 30);
    // The reply could merely echo the request, so the store is asked as well: exactly one row must
    // have both this player and this time.
    EXPECT_EQ(store.count(*tableByCode(TableCallback),
                          {Match("player", "BOB"), Match("from", 22 * 60 + 30)}),
              1);
}

TEST_F(DatabaseTest, CompetitionsAreCreatedAndChangedByTheirCreatorOnly) {
    Client& ann = login("ANN", "SECRET");
    Client& bob = login("BOB", "PASSWORD");
    // The four tables obey the same rules but have different record types, so the loop reaches
    // their fields by name through the table description instead of through a struct.
    struct Case {
        TableCode code;
        const char* name;
    } cases[] = {{TableClub, "NEW CLUB"},
                 {TableLadder, "NEW LADDER"},
                 {TableLeague, "NEW LEAGUE"},
                 {TableKnockout, "NEW CUP"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(tableByCode(k.code)->name);
        const RecordTableRow& row = *tableByCode(k.code);
        // AnyRecord serves as raw space for a record of whichever table is under test. It starts
        // as zeros, so text fields that are not filled in read as empty strings.
        AnyRecord rec{};
        std::strcpy(reinterpret_cast<char*>(&rec) + recordField(row, "name")->offset, k.name);
        // A wrong creator on purpose: ANN sends the record, and the reply must name her and not
        // BOB.
        std::strcpy(reinterpret_cast<char*>(&rec) + recordField(row, "creator")->offset, "BOB");
        // Not each table has to have a game field; recordField gives null where there is none, and
        // the offset must not be read then.
        if (const RecordField* game = recordField(row, "game"))
            std::strcpy(reinterpret_cast<char*>(&rec) + game->offset, "CHESS");
        sendRecord(ann, Pcreate, k.code, rec);
        Reply made = ann.only();
        ASSERT_EQ(made.type(), Rcreate) << made.error();
        AnyRecord back = made.record<AnyRecord>();
        // base points into back, the local copy of the reply, so it can be used only while back is
        // in scope.
        const char* base = reinterpret_cast<const char*>(&back);
        EXPECT_STREQ(base + recordField(row, "creator")->offset, "ANN")
            << "the creator is the user";
        EXPECT_EQ(base[recordField(row, "managed")->offset], 'N');
        sendRecord(ann, Pcreate, k.code, rec);
        EXPECT_EQ(ann.only().type(), Rerror) << "names are unique";
        // Editing: the creator may, others may not.
        std::strcpy(reinterpret_cast<char*>(&rec) + recordField(row, "prospectus")->offset,
                    "Changed");
        // rec still names BOB as creator, so his refusal shows that the creator in the stored row
        // decides, not the one in the request.
        sendRecord(bob, Pupdate, k.code, rec);
        EXPECT_EQ(bob.only().type(), Rerror);
        sendRecord(ann, Pupdate, k.code, rec);
        Reply changed = ann.only();
        ASSERT_EQ(changed.type(), Rupdate) << changed.error();
        AnyRecord after = changed.record<AnyRecord>();
        EXPECT_STREQ(reinterpret_cast<const char*>(&after) + recordField(row, "prospectus")->offset,
                     "Changed");
        // Compares just the first four bytes, which relies on the id being the first field of
        // these records. The update was sent with id 0 and found its row by name, and the id given
        // at creation must come back.
        EXPECT_EQ(std::memcmp(&after, &back, sizeof(std::int32_t)), 0) << "the id stays";
        // Found by name.
        AnyRecord key{};
        std::strcpy(reinterpret_cast<char*>(&key) + recordField(row, "name")->offset, k.name);
        // BOB may look up what he was not allowed to change.
        sendRecord(bob, Pfind, k.code, key);
        EXPECT_EQ(bob.only().type(), Rfind);
    }
}

TEST_F(DatabaseTest, ClubPasswordIsFoundOnlyByTheCreator) {
    Client& carol = login("CAROL", "CHECKMAT");
    Client& ann = login("ANN", "SECRET");
    club key{};
    std::strcpy(key.name, "LIONS");
    // Both clients send the same key. The creator gets the password, and anyone else gets the
    // club's record with that field blank.
    sendRecord(carol, Pfind, TableClub, key);
    EXPECT_STREQ(carol.only().record<club>().password, "ROAR");
    sendRecord(ann, Pfind, TableClub, key);
    EXPECT_STREQ(ann.only().record<club>().password, "");
}

TEST_F(DatabaseTest, JoiningAndLeavingKeepsPlacesAndDivisions) {
    Client& bob = login("BOB", "PASSWORD");
    laentrant e{};
    std::strcpy(e.ladder, "CHESS LADDER");
    std::strcpy(e.player, "BOB");
    // Neither an id nor a position is sent: ladder and player identify the entry, and the service
    // works out the place. Three entrants are there already, so BOB becomes number 4.
    sendRecord(bob, Pcreate, TableLaentrant, e);
    Reply joined = bob.only();
    ASSERT_EQ(joined.type(), Rcreate) << joined.error();
    EXPECT_EQ(joined.record<laentrant>().position, 4) << "placed last";
    sendRecord(bob, Pcreate, TableLaentrant, e);
    EXPECT_EQ(bob.only().error(), "You are already in this ladder");

    // ANN (second) leaves: everyone below moves up.
    Client& ann = login("ANN", "SECRET");
    laentrant annEntry{};
    std::strcpy(annEntry.ladder, "CHESS LADDER");
    std::strcpy(annEntry.player, "ANN");
    sendRecord(ann, Pdelete, TableLaentrant, annEntry);
    ASSERT_EQ(ann.only().type(), Rdelete);
    std::vector<std::string> order;
    // Read in order of position, so the list shows both the ranking and the numbers. With ANN gone
    // from place 2, EVE moves from 3 to 2 and BOB from 4 to 3, while CAROL above her keeps 1; a
    // gap or a double number would show up here.
    for (const laentrant& x :
         store.all<laentrant>(TableLaentrant, {Match("ladder", "CHESS LADDER")}, "position"))
        order.push_back(std::string(x.player) + "@" + std::to_string(x.position));
    EXPECT_EQ(order, (std::vector<std::string>{"CAROL@1", "EVE@2", "BOB@3"}));
    sendRecord(ann, Pdelete, TableLaentrant, annEntry);
    EXPECT_EQ(ann.only().error(), "You are not in this ladder");

    // A league places newcomers in the first division with room (4 a division;
    // the first holds 3).
    Client& carol = login("CAROL", "CHECKMAT");
    Client& dave = login("DAVE", "TANKS1");
    // Both have to leave before either joins again, or the free places would not be the ones the
    // expected divisions are based on.
    for (Client* who : {&carol, &dave}) {
        leentrant le{};
        std::strcpy(le.league, "GOLF LEAGUE");
        std::snprintf(le.player, sizeof le.player, "%s", who->nick.c_str());
        sendRecord(*who, Pdelete, TableLeentrant, le);
        ASSERT_EQ(who->only().type(), Rdelete);
    }
    std::vector<int> divisions;
    // The order matters: CAROL takes the fourth and last place of division 1, so DAVE, who comes
    // after her, goes to division 2.
    for (Client* who : {&carol, &dave}) {
        leentrant le{};
        std::strcpy(le.league, "GOLF LEAGUE");
        std::snprintf(le.player, sizeof le.player, "%s", who->nick.c_str());
        // A count the client has no say in; the entry must come back with 0.
        le.points = 99;
        sendRecord(*who, Pcreate, TableLeentrant, le);
        leentrant placed = who->only().record<leentrant>();
        EXPECT_EQ(placed.points, 0) << "counts start at 0";
        divisions.push_back(placed.division);
    }
    EXPECT_EQ(divisions, (std::vector<int>{1, 2}));

    // Joining for someone else, or something that is not there.
    clubmember m{};
    std::strcpy(m.club, "EAGLES");
    std::strcpy(m.player, "CAROL");
    sendRecord(ann, Pcreate, TableClubmember, m);
    EXPECT_EQ(ann.only().error(), "You can only join or leave for yourself");
    // The player is now ANN herself, so the request passes the rule about joining for others and
    // fails on the club's name.
    std::strcpy(m.club, "NO SUCH CLUB");
    std::strcpy(m.player, "ANN");
    sendRecord(ann, Pcreate, TableClubmember, m);
    EXPECT_EQ(ann.only().error(), "There is no such club");
}

TEST_F(DatabaseTest, AFullKnockoutTakesNoMoreEntrants) {
    // The row is read whole before its limit is changed, so that the update writes the other
    // fields back as they were.
    knockout k{};
    ASSERT_TRUE(store.first(TableKnockout, {Match("name", "RACER CUP")}, k));
    k.maxentry = 4; // four have entered already
    ASSERT_TRUE(store.update(*tableByCode(TableKnockout), &k));
    Client& carol = login("CAROL", "CHECKMAT");
    knentrant e{};
    std::strcpy(e.knockout, "RACER CUP");
    std::strcpy(e.player, "CAROL");
    // With four entrants and a limit of 4, CAROL would be the fifth.
    sendRecord(carol, Pcreate, TableKnentrant, e);
    EXPECT_EQ(carol.only().error(), "This knockout is full");
}

TEST_F(DatabaseTest, ProposalCreateFillsInWhatTheServiceDecides) {
    Client& ann = login("ANN", "SECRET");
    proposal p{};
    std::strcpy(p.player, "ANN");
    std::strcpy(p.game, "GOLF");
    std::strcpy(p.opponent, "ANYONE");
    std::strcpy(p.start, "NOW");
    p.number = 2;
    p.minskill = 1;
    p.maxskill = 10;
    // This status and the id below are values the client must not be able to choose; the checks on
    // the reply expect both to be replaced.
    p.status = 'X';
    p.id = 777;
    sendRecord(ann, Pcreate, TableProposal, p);
    Reply r = ann.only();
    ASSERT_EQ(r.type(), Rcreate) << r.error();
    proposal made = r.record<proposal>();
    EXPECT_GT(made.id, 0);
    EXPECT_NE(made.id, 777);
    EXPECT_EQ(made.online, 'I');
    EXPECT_EQ(made.status, 0);
    EXPECT_EQ(made.parlomexcompliant, 'M') << "the play mode of GOLF";
    // No parameter was sent. Creating the proposal also creates a row for each parameter of its
    // game, filled with a starting value, and the rows are linked by the new proposal's id.
    std::vector<parameter> params =
        store.all<parameter>(TableParameter, {Match("proposal", made.id)});
    // Has to stop the test on a wrong size, because the lines below index both elements.
    ASSERT_EQ(params.size(), 2u);
    EXPECT_STREQ(params[0].name, "COURSE");
    EXPECT_STREQ(params[0].value, "LINKS");
    EXPECT_STREQ(params[1].name, "HOLES");
    EXPECT_STREQ(params[1].value, "9");

    struct Bad {
        const char* field;
        const char* value;
        const char* error;
    } bad[] = {{"game", "PONG", "PONG is not a Parlomex game"},
               {"opponent", "ANN", "You cannot propose a game against yourself"},
               {"club", "NO CLUB", "There is no such club"},
               {"player", "BOB", "You can only make proposals of your own"}};
    for (const Bad& b : bad) {
        // Each case starts from the record that was accepted above and changes one field, so the
        // error can only come from that field.
        proposal q = p;
        std::strcpy(reinterpret_cast<char*>(&q) +
                        recordField(*tableByCode(TableProposal), b.field)->offset,
                    b.value);
        sendRecord(ann, Pcreate, TableProposal, q);
        EXPECT_EQ(ann.only().error(), b.error) << b.field;
    }
}

TEST_F(DatabaseTest, WithdrawalChangesTheStatusOnly) {
    Client& carol = login("CAROL", "CHECKMAT");
    Client& ann = login("ANN", "SECRET");
    std::int32_t id = proposalOf("CAROL");
    proposal before{};
    ASSERT_TRUE(store.first(TableProposal, {Match("id", id)}, before));
    // Only the id and the new status are set. The rest stays zero, which is how the test can tell
    // a change of status from a rewrite of the whole row.
    proposal w{};
    w.id = id;
    w.status = 'W';
    sendRecord(ann, Pupdate, TableProposal, w);
    EXPECT_EQ(ann.only().error(), "Only the proposer can change this proposal");
    sendRecord(carol, Pupdate, TableProposal, w);
    Reply r = carol.only();
    ASSERT_EQ(r.type(), Rupdate) << r.error();
    proposal after = r.record<proposal>();
    EXPECT_EQ(after.status, 'W');
    EXPECT_STREQ(after.game, before.game) << "the zeros of the request overwrite nothing";
    EXPECT_EQ(after.maxskill, before.maxskill);
    // Sent by the proposer, so the refusal is about the status value and not about who asks.
    w.status = 'Q';
    sendRecord(carol, Pupdate, TableProposal, w);
    EXPECT_EQ(carol.only().error(), "A proposal can only be withdrawn");
}

TEST_F(DatabaseTest, ParametersTakeOnlyAllowedValuesFromTheProposer) {
    Client& carol = login("CAROL", "CHECKMAT");
    Client& ann = login("ANN", "SECRET");
    parameter p{};
    p.proposal = proposalOf("CAROL"); // CHESS
    std::strcpy(p.name, "TIME");
    std::strcpy(p.value, "30");
    // The value 30 is an allowed one, as CAROL's update shows next, so ANN is refused for who she
    // is.
    sendRecord(ann, Pupdate, TableParameter, p);
    EXPECT_EQ(ann.only().error(), "Only the proposer can set the parameters");
    sendRecord(carol, Pupdate, TableParameter, p);
    Reply r = carol.only();
    ASSERT_EQ(r.type(), Rupdate) << r.error();
    parameter echoed = r.record<parameter>();
    EXPECT_STREQ(echoed.name, "TIME");
    EXPECT_STREQ(echoed.value, "30");
    std::strcpy(p.value, "31");
    sendRecord(carol, Pupdate, TableParameter, p);
    EXPECT_EQ(carol.only().error(), "That value is not allowed");
    // 30 was accepted for TIME but is refused for SPEED: a value is judged together with the
    // parameter's name, and an unsuitable name gives the same error as an unsuitable value.
    std::strcpy(p.name, "SPEED");
    std::strcpy(p.value, "30");
    sendRecord(carol, Pupdate, TableParameter, p);
    EXPECT_EQ(carol.only().error(), "That value is not allowed");
}

TEST_F(DatabaseTest, OffersAreMadeByPlayersAndDecidedByTheProposer) {
    Client& carol = login("CAROL", "CHECKMAT");
    Client& ann = login("ANN", "SECRET");
    std::int32_t id = proposalOf("CAROL");
    offer o{};
    o.proposal = id;
    std::strcpy(o.player, "ANN");
    o.type = 'P';
    sendRecord(ann, Pcreate, TableOffer, o);
    Reply made = ann.only();
    ASSERT_EQ(made.type(), Rcreate) << made.error();
    // The request left status and online at zero, so both letters come from the service.
    EXPECT_EQ(made.record<offer>().status, 'P');
    EXPECT_EQ(made.record<offer>().online, 'I');
    // Unlike a game registration, an offer cannot be repeated: one player has one offer for a
    // proposal.
    sendRecord(ann, Pcreate, TableOffer, o);
    EXPECT_EQ(ann.only().error(), "You have already offered to play");

    o.status = 'A';
    sendRecord(ann, Pupdate, TableOffer, o);
    EXPECT_EQ(ann.only().error(), "Only the proposer can accept or reject offers");
    // o has no id; proposal and player together pick out ANN's offer, which is why CAROL can send
    // the same record.
    sendRecord(carol, Pupdate, TableOffer, o);
    Reply accepted = carol.only();
    ASSERT_EQ(accepted.type(), Rupdate) << accepted.error();
    EXPECT_EQ(accepted.record<offer>().status, 'A');

    offer own{};
    own.proposal = id;
    std::strcpy(own.player, "CAROL");
    sendRecord(carol, Pcreate, TableOffer, own);
    EXPECT_EQ(carol.only().error(), "You cannot offer to play against yourself");

    // Being the proposer lets CAROL decide on an offer but not delete it. ANN can still withdraw
    // hers after it was accepted.
    sendRecord(carol, Pdelete, TableOffer, o);
    EXPECT_EQ(carol.only().error(), "You can only withdraw your own offer");
    sendRecord(ann, Pdelete, TableOffer, o);
    EXPECT_EQ(ann.only().type(), Rdelete);
    // Zero rows also shows that CAROL's refused offer to herself was not stored.
    EXPECT_EQ(store.count(*tableByCode(TableOffer), {Match("proposal", id)}), 0);
}

TEST_F(DatabaseTest, ChatIsStoredUnderTheUser) {
    Client& ann = login("ANN", "SECRET");
    chat line{};
    // ANN did not make this proposal; chatting about it is open to her all the same.
    line.proposal = proposalOf("CAROL");
    std::strcpy(line.player, "ANN");
    std::strcpy(line.message, "hello");
    sendRecord(ann, Pcreate, TableChat, line);
    EXPECT_EQ(ann.only().type(), Rcreate);
    std::strcpy(line.player, "CAROL");
    sendRecord(ann, Pcreate, TableChat, line);
    EXPECT_EQ(ann.only().error(), "You can only chat as yourself");
}

TEST_F(DatabaseTest, TablesTheClientDoesNotWriteAreRefused) {
    Client& ann = login("ANN", "SECRET");
    for (TableCode code : {TableUser, TableEcho, TableLogevent, TableRgame, TableKndraw,
                           TableInstance, TableInstanceplayer}) {
        SCOPED_TRACE(tableByCode(code)->name);
        AnyRecord rec{};
        sendRecord(ann, Pcreate, code, rec);
        Reply r = ann.only();
        EXPECT_EQ(r.type(), Rerror);
        // The error reply names the command that was refused, so a client can match it to its
        // request.
        EXPECT_EQ(r.nb.u.error.cmd, Pcreate);
    }
    // Not writable does not mean hidden: a table refused above can still be searched, here by the
    // short name, which leads to the full one.
    rgame key{};
    std::strcpy(key.shortname, "TANKS");
    sendRecord(ann, Pfind, TableRgame, key);
    Reply r = ann.only();
    ASSERT_EQ(r.type(), Rfind);
    EXPECT_STREQ(r.record<rgame>().name, "Tank Battle");
}

} // namespace
} // namespace mmtest
