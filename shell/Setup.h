#pragma once
// The screen on which the user says which games are installed and where, which
// modem and initialisation string to use, the dial prefix, the serial port and
// the speed. It reads game.dat, modem.dat and parlomex.ini, and on a save that
// passes its checks rewrites parlomex.ini; it ends with Msetup_save or
// Msetup_cancel to its owner, which deletes it.

#include "shell/DatFile.h"
#include "shell/IniFile.h"
#include "shell/MessageTable.h"
#include "shell/Screen.h"
#include "shell/SetupLists.h"

#include <string>
#include <vector>

class Mmouse_lup;
class Mshow;

class Setup : public Screen {
public:
    explicit Setup(Address owner);
    ~Setup() override;

    void populate();
    // 1 when the choices may be saved; else the first problem is reported.
    int validate();
    // The choices into the settings read at opening (not yet written).
    void save();

protected:
    int handle(Message* m) override;

private:
    struct Game {
        std::string id;
        std::string path; // directory, "\", program text
    };

    void show(Mshow&);
    void release(Mmouse_lup&);
    void act(int row);
    void addGame();
    void removeGame();
    void saveAndEnd();
    void modemChosen();

    void showConfigured();
    void storePaths();
    void sortConfigured();
    int configuredIndex(const std::string& id) const;
    int availableIndex(const std::string& id) const;

    int tailRow(int tail) const;

    static const MessageRow<Setup> kMessages[];

    std::vector<std::string> pathNames_;
    std::vector<KeptText> paths_;
    KeptText modemType_, init_, prefix_;

    std::vector<std::string> available_;
    std::vector<Game> configured_;
    std::vector<std::string> modems_;
    ListWindow availableWindow_, configuredWindow_, modemWindow_;
    int appliedModem_ = -1; // the modem whose type and string the fields got last

    DatFile gameData_;
    DatFile modemData_;
    IniFile settings_;
    bool settingsRead_ = false;
};
