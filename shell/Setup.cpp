/*
 * Moves games between an available and a configured list, lets the user edit paths and modem
 * settings, and writes the result to parlomex.ini. The constructor builds the widgets, and
 * populate fills them from the three files. After that, each mouse release goes through release to
 * act. The path fields are just a view of the configured games in the window, so storePaths must
 * run before that list or its window changes, and showConfigured after. saveAndEnd gathers, checks
 * and writes the choices, then posts the closing message.
 */
#include "shell/Setup.h"

#include "framework/Messages.h"
#include "platform/dos/DosFiles.h"
#include "service/ApiState.h"
#include "ui/Button.h"
#include "ui/Field.h"
#include "ui/Font.h"
#include "ui/ListBox.h"

#include <algorithm>

namespace {

// Positions in kHead, which double as widget indexes, so a new row goes into both at the same
// place. The Com and Speed entries must stay consecutive and in the order of kPorts and kSpeeds,
// because the code reaches them as Com1 + i and Speed9600 + i.
enum Row {
    Background,
    Help,
    Logo,
    Save,
    Cancel,
    GameUp,
    GameDown,
    GameAdd,
    GameRemove,
    SgameUp,
    SgameDown,
    ModemUp,
    ModemDown,
    Com1,
    Com2,
    Com3,
    Com4,
    Speed9600,
    Speed19200,
    Speed38400,
    Speed57600,
    Games,
    Configured,
    Modems,
    kHeadRows // the path fields follow, one a line of "sgnamelb", then the tail
};
enum Tail { ModemType, Init, Prefix };

const WidgetRow kHead[] = {
    overlay("setup", 90, 0),
    common("help", Offer::Active),
    common("parl", Offer::Active),
    button("save", Rect(302, 402, 95, 19), "bsaveup"),
    button("cancel", Rect(302, 428, 95, 19), "bcancup"),
    button("gameup", Rect(263, 55, 20, 19), "yup"),
    button("gamedown", Rect(263, 92, 20, 19), "ydown"),
    button("gameadd", Rect(326, 119, 18, 29), "bdnarru"),
    button("gameremove", Rect(381, 119, 18, 29), "buparr"),
    button("sgameup", Rect(131, 170, 19, 19), "yup"),
    button("sgamedown", Rect(131, 207, 19, 19), "ydown"),
    button("modemup", Rect(145, 258, 19, 19), "yup"),
    button("modemdown", Rect(145, 295, 19, 19), "ydown"),
    button("COM1", Rect(373, 260, 12, 12), "rbyellon", PanelList::Radio1),
    button("COM2", Rect(423, 260, 12, 12), "rbyellon", PanelList::Radio1),
    button("COM3", Rect(473, 260, 12, 12), "rbyellon", PanelList::Radio1),
    button("COM4", Rect(523, 260, 12, 12), "rbyellon", PanelList::Radio1),
    button("9600", Rect(355, 299, 12, 12), "rbyellon", PanelList::Radio2),
    button("19200", Rect(403, 299, 12, 12), "rbyellon", PanelList::Radio2),
    button("38400", Rect(455, 299, 12, 12), "rbyellon", PanelList::Radio2),
    button("57600", Rect(509, 299, 12, 12), "rbyellon", PanelList::Radio2),
    listBox("gamelb", Rect(292, 57, 141, 56)),
    listBox("sgnamelb", Rect(160, 172, 141, 56)),
    listBox("modemlb", Rect(174, 259, 163, 56)),
};
// Catches a row added to just one of the two lists. It compares counts, so two swapped rows would
// still compile.
static_assert(std::size(kHead) == kHeadRows);

const WidgetRow kTail[] = {
    field("modemf", Rect(173, 339, 163, 13), PanelList::ShownFields),
    field("initf", Rect(178, 375, 344, 13)),
    field("phonef", Rect(351, 339, 77, 13), PanelList::Fields, FontName::Normal, kFocused),
};

constexpr Rect kPathColumn(316, 172, 254, 0);

const char* const kPorts[] = {"COM1", "COM2", "COM3", "COM4"};
constexpr std::int32_t kSpeeds[] = {9600, 19200, 38400, 57600};

// Field 0 of every line read without error, sorted.
std::vector<std::string> firstFields(DatFile& data) {
    std::vector<std::string> out;
    for (int result; (result = data.readLine()) != -1;) {
        String id;
        if (result == 0 && data.getField(0, id)) out.emplace_back(id.text());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string iniText(IniFile& ini, const char* section, const char* name, int index, bool* found) {
    String out;
    bool ok = ini.getString(section, name, index, out) == 0;
    if (found != nullptr) *found = ok;
    return out.text();
}

// A stored path into its directory and program. Paths typed without a "\"
// may use "/"; a bare program lies in the current directory.
std::pair<std::string, std::string> splitPath(const std::string& path) {
    // The last separator is the cut: "C:\GAMES\CHESS.EXE" gives "C:\GAMES" and "CHESS.EXE", the
    // two values that populate joins again with a "\". A "/" counts only when there is no "\" at
    // all.
    std::size_t cut = path.rfind('\\');
    if (cut == std::string::npos) cut = path.rfind('/');
    if (cut == std::string::npos) return {".", path};
    return {path.substr(0, cut), path.substr(cut + 1)};
}

} // namespace

const MessageRow<Setup> Setup::kMessages[] = {
    on<&Setup::show>(),
    on<&Setup::release>(),
};

// The rows are built in three batches because the number of path fields is known only once the
// configured list box exists and can tell its line count. Widget indexes run on through the
// batches. populate comes last, as it needs the fields, buttons and list windows in place.
Setup::Setup(Address owner)
    : Screen(owner, {.name = "Setup"}), gameData_("game.dat"), modemData_("modem.dat"),
      settings_("parlomex.ini") {
    build(kHead);
    int lines = listBox(Configured)->GetLines();
    std::int16_t height = static_cast<std::int16_t>(font(FontName::Normal)->MaxSize().h);
    // Reserving keeps the strings from moving while the loop adds more, so the c_str() pointers
    // already taken for pathRows stay valid.
    pathNames_.reserve(static_cast<std::size_t>(lines));
    std::vector<WidgetRow> pathRows;
    for (int i = 0; i < lines; ++i) {
        pathNames_.push_back("path" + std::to_string(i));
        Rect r(kPathColumn.x(), static_cast<std::int16_t>(kPathColumn.y() + i * height),
               kPathColumn.w(), height);
        pathRows.push_back(::field(pathNames_.back().c_str(), r));
    }
    build(pathRows.data(), lines);
    build(kTail);
    for (int i = 0; i < lines; ++i)
        paths_.emplace_back(field(kHeadRows + i));
    modemType_ = KeptText(field(tailRow(ModemType)));
    init_ = KeptText(field(tailRow(Init)));
    prefix_ = KeptText(field(tailRow(Prefix)));

    // The windows keep no item texts of their own: these functions read the live vectors, so after
    // a change a window must be shown again with the new count.
    availableWindow_ = ListWindow(listBox(Games), [this](int i) -> const std::string& {
        return available_[static_cast<std::size_t>(i)];
    });
    configuredWindow_ = ListWindow(listBox(Configured), [this](int i) -> const std::string& {
        return configured_[static_cast<std::size_t>(i)].id;
    });
    modemWindow_ = ListWindow(listBox(Modems), [this](int i) -> const std::string& {
        return modems_[static_cast<std::size_t>(i)];
    });
    populate();
}

Setup::~Setup() {
    traceLine("Setup::~Setup");
}

// Depends on paths_ being filled, so the constructor calls it only after that loop. With 4 path
// lines, Init is row 24 + 4 + 1 = 29.
int Setup::tailRow(int tail) const {
    return kHeadRows + static_cast<int>(paths_.size()) + tail;
}

int Setup::handle(Message* m) {
    return runMessageTable(this, kMessages, m);
}

// A file that fails is reported and the others still load. ids is sorted, and going through it in
// order leaves both configured_ and available_ sorted by id too.
void Setup::populate() {
    traceLine("Setup::populate()");
    std::vector<std::string> ids;
    if (gameData_.open())
        ids = firstFields(gameData_);
    else
        report("Cannot read game.dat");
    if (modemData_.open())
        modems_ = firstFields(modemData_);
    else
        report("Cannot read modem.dat");

    std::vector<bool> taken(ids.size(), false);
    settingsRead_ = settings_.read() == 0;
    if (!settingsRead_) {
        report("Cannot read parlomex.ini");
    } else {
        for (std::size_t i = 0; i < ids.size(); ++i) {
            bool found = false;
            std::string dir = iniText(settings_, "games", ids[i].c_str(), 0, &found);
            // A game counts as configured when the file has its directory; taken then keeps it out
            // of the available list below.
            if (!found) continue;
            std::string program = iniText(settings_, "games", ids[i].c_str(), 1, nullptr);
            configured_.push_back({ids[i], dir + "\\" + program});
            taken[i] = true;
        }
        configuredWindow_.show(static_cast<int>(configured_.size()), 0);
        showConfigured();
        bool hasType = false, hasInit = false;
        std::string type = iniText(settings_, "modem", "type", 0, &hasType);
        std::string init = iniText(settings_, "modem", "init", 0, &hasInit);
        if (hasType && hasInit) {
            modemType_.set(type);
            init_.set(init);
        }
        std::string port = iniText(settings_, "comms", "port", 0, nullptr);
        for (int i = 0; i < 4; ++i)
            if (port == kPorts[i]) button(Com1 + i)->SetState(kButtonDown);
        std::int32_t speed = 0;
        if (settings_.getInt("comms", "speed", speed) == 0)
            for (int i = 0; i < 4; ++i)
                if (speed == kSpeeds[i]) button(Speed9600 + i)->SetState(kButtonDown);
        bool hasPrefix = false;
        std::string prefix = iniText(settings_, "dial", "prefix", 0, &hasPrefix);
        if (hasPrefix) prefix_.set(prefix);
    }
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (!taken[i]) available_.push_back(ids[i]);
    availableWindow_.show(static_cast<int>(available_.size()), 0);
    modemWindow_.show(static_cast<int>(modems_.size()), 0);
}

void Setup::show(Mshow&) {
    showPictures();
    redraw();
}

// The order matters: pressed has to see the buttons before standard passes the release to the
// panel, and modemChosen looks at the list after it. When act posts the closing message, this
// object still lives for the two later calls, since the message is only queued.
void Setup::release(Mmouse_lup& m) {
    act(pressed({Logo, Help, Save, Cancel, GameUp, GameDown, GameAdd, GameRemove, SgameUp,
                 SgameDown, ModemUp, ModemDown}));
    standard(&m);
    modemChosen();
}

void Setup::act(int row) {
    int games = static_cast<int>(available_.size());
    int configured = static_cast<int>(configured_.size());
    int modems = static_cast<int>(modems_.size());
    switch (row) {
    case Logo: {
        Mabout about(address().value());
        post(about);
        break;
    }
    case Help: {
        Mhelp help(address().value());
        post(help);
        break;
    }
    case Save:
        saveAndEnd();
        break;
    case Cancel: {
        Msetup_cancel cancel;
        post(cancel);
        break;
    }
    case GameUp:
    case GameDown:
        availableWindow_.step(row == GameUp, games);
        break;
    case GameAdd:
        addGame();
        break;
    case GameRemove:
        removeGame();
        break;
    case SgameUp:
    case SgameDown:
        // The fields still stand for the games of the old window position, so their text must be
        // stored before the step. When nothing scrolled, they are right as they are.
        storePaths();
        if (configuredWindow_.step(row == SgameUp, configured)) showConfigured();
        break;
    case ModemUp:
    case ModemDown:
        modemWindow_.step(row == ModemUp, modems);
        break;
    default:
        break;
    }
}

void Setup::addGame() {
    int chosen = availableWindow_.selected(static_cast<int>(available_.size()));
    if (chosen < 0) return;
    availableWindow_.unselect();
    std::string id = available_[static_cast<std::size_t>(chosen)];
    available_.erase(available_.begin() + chosen);
    availableWindow_.showShrunk(static_cast<int>(available_.size()));

    std::string path;
    // Starts the path from the directory and program listed in game.dat; a game not found there
    // gets an empty path.
    if (gameData_.find(0, id.c_str())) {
        String dir, program;
        gameData_.getField(1, dir);
        gameData_.getField(2, program);
        path = std::string(dir.text()) + "\\" + program.text();
    }
    // Paths typed so far are kept: the lines are about to show other games.
    storePaths();
    // This must follow storePaths. With 2 games in a 4-line window the third line is blank, and a
    // game added first would become that line's item and take the blank as its path.
    configured_.push_back({id, path});
    sortConfigured();
    configuredWindow_.showItem(configuredIndex(id), static_cast<int>(configured_.size()));
    showConfigured();
}

// The mirror of addGame: paths are stored while lines and games still match, then the game returns
// to its sorted place in the available list and is selected there. Its edited path is dropped, so
// adding it again starts from game.dat.
void Setup::removeGame() {
    int count = static_cast<int>(configured_.size());
    int chosen = configuredWindow_.selected(count);
    if (chosen < 0) return;
    configuredWindow_.unselect();
    storePaths();
    std::string id = configured_[static_cast<std::size_t>(chosen)].id;
    configured_.erase(configured_.begin() + chosen);
    configuredWindow_.showShrunk(count - 1);
    showConfigured();

    available_.push_back(id);
    std::sort(available_.begin(), available_.end());
    availableWindow_.showItem(availableIndex(id), static_cast<int>(available_.size()));
}

// The path fields from the games the configured list shows.
void Setup::showConfigured() {
    int count = static_cast<int>(configured_.size());
    for (std::size_t line = 0; line < paths_.size(); ++line) {
        int item = configuredWindow_.itemAt(static_cast<int>(line), count);
        paths_[line].set(item >= 0 ? configured_[static_cast<std::size_t>(item)].path : "");
    }
}

// What the path fields show back into the games they show.
void Setup::storePaths() {
    int count = static_cast<int>(configured_.size());
    for (std::size_t line = 0; line < paths_.size(); ++line) {
        int item = configuredWindow_.itemAt(static_cast<int>(line), count);
        // KeptText::text gives back the whole path unless the field was changed, so a path too
        // long for its field is not cut by scrolling.
        if (item >= 0) configured_[static_cast<std::size_t>(item)].path = paths_[line].text();
    }
}

void Setup::sortConfigured() {
    std::sort(configured_.begin(), configured_.end(),
              [](const Game& a, const Game& b) { return a.id < b.id; });
}

int Setup::configuredIndex(const std::string& id) const {
    for (std::size_t i = 0; i < configured_.size(); ++i)
        if (configured_[i].id == id) return static_cast<int>(i);
    return -1;
}

int Setup::availableIndex(const std::string& id) const {
    auto it = std::find(available_.begin(), available_.end(), id);
    return it == available_.end() ? -1 : static_cast<int>(it - available_.begin());
}

// A modem chosen in the list: its type and, when modem.dat has it, its string.
// Only a new choice fills the fields, so a string edited since stays.
void Setup::modemChosen() {
    // The choice is compared by its index in modems_, which stays fixed after populate, so
    // scrolling does not look like a new choice. A modem without a string in modem.dat leaves the
    // string field as it is.
    int chosen = modemWindow_.selected(static_cast<int>(modems_.size()));
    if (chosen < 0 || chosen == appliedModem_) return;
    appliedModem_ = chosen;
    const std::string& type = modems_[static_cast<std::size_t>(chosen)];
    modemType_.set(type);
    if (modemData_.find(0, type.c_str())) {
        String init;
        if (modemData_.getField(1, init)) init_.set(init.text());
    }
}

// A failure returns before Msetup_save is posted, so the screen stays open and the user can try
// again. save changes the settings in memory; nothing reaches the file until write.
void Setup::saveAndEnd() {
    storePaths();
    if (!validate()) return;
    // A file that is there but could not be read is not replaced by the few
    // settings this screen knows.
    if (!settingsRead_ && platform::fileKind("parlomex.ini") != platform::FileKind::Missing) {
        report("Cannot read parlomex.ini");
        return;
    }
    save();
    if (settings_.write() != 0) {
        report("Cannot write parlomex.ini");
        return;
    }
    Msetup_save saved;
    post(saved);
}

// The checks form one chain, so a single problem is reported at a time. down gives 0 to 3 for the
// first button of a group that is down, or -1 for none. An empty dial prefix is accepted.
int Setup::validate() {
    auto down = [this](int from) {
        for (int i = 0; i < 4; ++i)
            if (button(from + i)->GetState() == kButtonDown) return i;
        return -1;
    };
    const char* problem = nullptr;
    if (configured_.empty())
        problem = "No games selected";
    else if (modemType_.text().empty())
        problem = "No modem type";
    else if (init_.text().empty())
        problem = "No modem initialisation string";
    else if (down(Com1) < 0)
        problem = "No comms port specified";
    else if (down(Speed9600) < 0)
        problem = "No comms speed specified";
    if (problem == nullptr) return 1;
    report(problem);
    return 0;
}

void Setup::save() {
    // Clearing the section first drops games the user removed. Those still configured are written
    // back with the directory at index 0 and the program at index 1, the layout populate reads.
    settings_.deleteSection("games");
    for (const Game& g : configured_) {
        auto [dir, program] = splitPath(g.path);
        settings_.setString("games", g.id.c_str(), 0, dir.c_str());
        settings_.setString("games", g.id.c_str(), 1, program.c_str());
    }
    settings_.setString("modem", "type", modemType_.text().c_str());
    settings_.setString("modem", "init", init_.text().c_str());
    settings_.setString("dial", "prefix", prefix_.text().c_str());
    // Without a number the client would stop reading the file before its games.
    String number;
    // A result of 0 means the string was found, so a number already in the file stays.
    if (settings_.getString("dial", "number", number) > 0)
        settings_.setString("dial", "number", "");
    for (int i = 0; i < 4; ++i)
        if (button(Com1 + i)->GetState() == kButtonDown) {
            settings_.setString("comms", "port", kPorts[i]);
            break;
        }
    for (int i = 0; i < 4; ++i)
        if (button(Speed9600 + i)->GetState() == kButtonDown) {
            settings_.setInt("comms", "speed", kSpeeds[i]);
            break;
        }
    settings_.setString("locale", "TZ", "GMT0BST");
}
