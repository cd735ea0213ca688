#pragma once
// The games the service knows (the `rgame` table) and the allowed values of
// their parameters, read once from the store.

#include "matchmaker/Store.h"

#include <string>
#include <vector>

namespace matchmaker {

class Catalogue {
public:
    void load(Store& store);

    // The game with that short name (exact), or null.
    const rgame* game(const std::string& shortname) const;
    // The parameters of a game in catalogue order (empty for an unknown game).
    std::vector<const GameParameter*> parameters(const std::string& game) const;
    const GameParameter* parameter(const std::string& game, const std::string& name) const;
    bool allows(const std::string& game, const std::string& name, const std::string& value) const;
    // One `parameter` row per parameter of the game, holding its default.
    std::vector<::parameter> defaults(std::int32_t proposal, const std::string& game) const;

    const std::vector<rgame>& games() const { return games_; }

private:
    std::vector<rgame> games_;
    std::vector<GameParameter> parameters_;
};

// Copies at most size - 1 characters and always ends the text.
template <std::size_t N>
void setText(char (&field)[N], const std::string& text) {
    std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, n);
    field[n] = '\0';
}

template <std::size_t N>
std::string text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

} // namespace matchmaker
