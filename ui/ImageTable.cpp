/*
 * Fills a table of button pictures from a fixed list of names and owns the pictures until the
 * table is destroyed. ImageTable::Load walks a fixed order and hands each row of names to
 * ButtonImages::Load, which creates three BitMaps. The first failure stops the loading with -1,
 * and pictures loaded so far stay in their slots for the destructors. The global imageTable is set
 * by a constructor only while it is null.
 */
#include "ui/ImageTable.h"

#include "ui/BitMap.h"
#include "ui/ToolkitHooks.h"

#include <string>

ImageTable* imageTable = nullptr;

// The row number is the entry number, so rows must not be moved: kRangeLeft and kRangeRight count
// on rows 50 and 51. Rows 8 and 20 hold the same names and are still loaded as separate entries.
const char* const ImageTable::names[kEntries][3] = {
    {"hlpiup", "hlpidn", "hlpigr"},
    {"newsicup", "newsicdn", "newsicgr"},
    {"quiticup", "quiticdn", "quiticgr"},
    {"parlicup", "parlicdn", "parlicgr"},
    {"bacceup", "baccedo", "baccebl"},
    {"bbackup", "bbackdo", "bbackbl"},
    {"bcancup", "bcancdo", "bcancbl"},
    {"bchalup", "bchaldo", "bchalbl"},
    {"bchdeup", "bchdedo", "bchdebl"},
    {"bclcomup", "bclcomdo", "bclcombl"},
    {"bconnup", "bconndo", "bconnbl"},
    {"bcontup", "bcontdo", "bcontbl"},
    {"bcreaup", "bcreado", "bcreabl"},
    {"bplacvup", "bplacvdo", "bplacvbl"},
    {"bvideup", "bvidedo", "bvidebl"},
    {"bdiarup", "bdiardo", "bdiarbl"},
    {"beditup", "beditdo", "beditbl"},
    {"bjoinup", "bjoindo", "bjoinbl"},
    {"blevup", "blevdo", "blevbl"},
    {"blockup", "blockdo", "blockbl"},
    {"bchdeup", "bchdedo", "bchdebl"},
    {"bnewup", "bnewdo", "bnewbl"},
    {"bnotiup", "bnotido", "bnotibl"},
    {"bokup", "bokdo", "bokbl"},
    {"bpropup", "bpropdo", "bpropbl"},
    {"bredoup", "bredodo", "bredobl"},
    {"brefrup", "brefrdo", "brefrbl"},
    {"bregup", "bregdo", "bregbl"},
    {"brejup", "brejdo", "brejbl"},
    {"bretup", "bretdo", "bretbl"},
    {"bretnup", "bretndo", "bretnbl"},
    {"bsaveup", "bsavedo", "bsavebl"},
    {"bsearup", "bseardo", "bsearbl"},
    {"bseleup", "bseledo", "bselebl"},
    {"bsetupup", "bsetupdo", "bsetupbl"},
    {"skillbar", "skillbdo", "skillbdo"},
    {"bstartup", "bstartdo", "bstartbl"},
    {"bsubup", "bsubdo", "bsubbl"},
    {"bvidrup", "bvidrdo", "bvidrbl"},
    {"bvimeup", "bvimedo", "bvimebl"},
    {"bvitaup", "bvitado", "bvitabl"},
    {"bwithup", "bwithdo", "bwithbl"},
    {"yup2", "yup2m", "bup2"},
    {"ydown2", "ydown2m", "bdown2"},
    {"yup", "yupm", "bup"},
    {"ydown", "ydownm", "bdown"},
    {"yleft", "yleftm", "bleft"},
    {"yright", "yrightm", "bright"},
    {"y_s_up", "b_s_up", "b_s_up"},
    {"y_s_down", "b_s_down", "b_s_down"},
    {"y_s_left", "b_s_left", "b_s_left"},
    {"y_s_rigt", "b_s_rigt", "b_s_rigt"},
    {"buparr", "buparrd", "buparr"},
    {"bdnarru", "bdnarrd", "bdnarru"},
    {"rbyellon", "rbyellot", "rbyellof"},
    {"yicon", "bicon", "bicon"},
    {"bsubupw", "bsubdow", "bsubblw"},
    {"byellomw", "byellotw", "byellofw"},
    {"y_s_upw", "ysupwdn", "ysupwdn"},
    {"y_s_dow", "ysdwnwdn", "ysdwnwdn"},
    {"y_s_lef", "yslftwdn", "yslftwdn"},
    {"y_s_rig", "ysrgtwdn", "ysrgtwdn"},
};

ButtonImages::~ButtonImages() {
    delete up;
    delete down;
    delete grey;
}

// Slots are overwritten without deleting what they held, so call this once per object.
int ButtonImages::Load(const char* upName, const char* downName, const char* greyName) {
    const char* wanted[3] = {upName, downName, greyName};
    BitMap** slots[3] = {&up, &down, &grey};
    for (int i = 0; i < 3; ++i) {
        *slots[i] = new_BitMap(wanted[i]);
        if (*slots[i] == nullptr) {
            toolkitTraceLine((std::string("failed to load ") + wanted[i]).c_str());
            return -1;
        }
    }
    return 0;
}

ImageTable::ImageTable() {
    if (imageTable == nullptr) imageTable = this;
}

// Array elements are destroyed from the last to the first.
ImageTable::~ImageTable() {
    // Only the published table clears the pointer; another table going away leaves it alone. This
    // body runs before the entries are destroyed, so imageTable is already null while their
    // pictures are deleted.
    if (imageTable == this) imageTable = nullptr;
}

int ImageTable::Load() {
    // A permutation of 0 to 61 in which 41 comes between 37 and 38. It sets only the loading
    // sequence, since index selects both the entry and its names.
    static const int order[kEntries] = {
        0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
        21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 41, 38, 39, 40,
        42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61};
    for (int index : order)
        if (entries_[index].Load(names[index][0], names[index][1], names[index][2]) != 0) return -1;
    return 0;
}
