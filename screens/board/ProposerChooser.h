#pragma once
// The proposer choosers: anyone, one nickname or one of the user's clubs,
// from the club list of the service; for a proposal (NewProposer) also the
// number of players.

#include "screens/board/Chooser.h"
#include "shell/MessageTable.h"

class Aclose;
class Anext;
class Aopen;
class Merror;

class ProposerChooser : public Chooser {
public:
    // The file id of the club list.
    static constexpr int kClubFid = 2;
    // The object type of the club lists.
    static constexpr int kClubs = 4;

    ~ProposerChooser() override;

protected:
    enum Row { ListUp = kOwnRows, ListDown, Anyone, Player, Clubs, kProposerRows };

    ProposerChooser(Address owner, const ScreenOptions& options, const ChooserLook& look);

    int more(Message* m) override;
    void shown() override;
    void beforeRelease() override;
    void otherRelease() override;

    const char* playerText() const;
    // The selected club, or "".
    const char* clubText() const;

private:
    void opened(Aopen& m);
    void next(Anext& m);
    void closed(Aclose&) {}
    void failed(Merror& m);

    static const MessageRow<ProposerChooser> kMessages[];
};

class NewProposer : public ProposerChooser {
public:
    explicit NewProposer(Address owner);

protected:
    enum Row { Players = kProposerRows };
    void ok() override;
    void cancel() override;
};

class FilterProposer : public ProposerChooser {
public:
    explicit FilterProposer(Address owner);

protected:
    void ok() override;
    void cancel() override;
};
