/*
 * Keeps in-memory copies of the games and their parameters, filled by load(), and answers lookups
 * by walking them from the front. The pointers it returns point into those two vectors, so calling
 * load() again leaves earlier ones dangling.
 */
#include "matchmaker/Catalogue.h"

namespace matchmaker {

void Catalogue::load(Store& store) {
    games_ = store.all<rgame>(TableRgame);
    parameters_ = store.gameParameters();
}

const rgame* Catalogue::game(const std::string& shortname) const {
    for (const rgame& g : games_)
        if (text(g.shortname) == shortname) return &g;
    return nullptr;
}

std::vector<const GameParameter*> Catalogue::parameters(const std::string& game) const {
    std::vector<const GameParameter*> out;
    for (const GameParameter& p : parameters_)
        if (p.game == game) out.push_back(&p);
    return out;
}

const GameParameter* Catalogue::parameter(const std::string& game, const std::string& name) const {
    for (const GameParameter& p : parameters_)
        if (p.game == game && p.name == name) return &p;
    return nullptr;
}

bool Catalogue::allows(const std::string& game, const std::string& name,
                       const std::string& value) const {
    const GameParameter* p = parameter(game, name);
    // An unknown game or parameter allows no value at all.
    if (!p) return false;
    for (const std::string& v : p->values)
        if (v == value) return true;
    return false;
}

std::vector<::parameter> Catalogue::defaults(std::int32_t proposal, const std::string& game) const {
    std::vector<::parameter> out;
    for (const GameParameter* p : parameters(game)) {
        ::parameter row{};
        // The other fields keep the zeros of `row{}`. The caller passes the id of a proposal that
        // is already stored, so these rows must be built after that insert.
        row.proposal = proposal;
        setText(row.name, p->name);
        setText(row.value, p->defaultValue);
        out.push_back(row);
    }
    return out;
}

} // namespace matchmaker
