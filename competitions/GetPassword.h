#pragma once
// The prompt for a club's password before the list joins a club of another
// creator. The club record brought the password; the prompt compares what the
// user types with it, exactly, and tells the list to go ahead with the join.
// The password is never traced and never shown: the field draws asterisks.

#include "competitions/CompetitionScreen.h"
#include "shell/MessageTable.h"

#include <string>

class Mkey;
class Mmouse_lup;
class Mshow;

class GetPassword : public CompetitionScreen {
public:
    enum Row { Picture, Password, Cancel, Ok, Help, Quit, News, Parl };

    GetPassword(Address owner, const char* expected);
    ~GetPassword() override;

protected:
    int handle(Message* m) override;

private:
    void show(Mshow&);
    void key(Mkey&);
    void release(Mmouse_lup&);
    // The typed text against the expected password; `emptyText` is the
    // refusal of an empty field.
    void check(const char* emptyText);

    static const MessageRow<GetPassword> kMessages[];
    std::string expected_;
};
