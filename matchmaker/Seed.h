#pragma once
// Seed data for a new database: one text file per table in a folder.
//
//   <table>.txt      rows of a service record table (rgame.txt, player.txt, ...)
//   gameparameter.txt the allowed values of each game's parameters
//
// Lines starting with '#' and blank lines are skipped. The first other line
// names the columns, separated by '|'; each following line is one row with
// the values in the same order (blanks around a value are dropped). Columns
// that a file leaves out are zero or empty. In values "\n" is a line break,
// "\|" a bar and "\\" a backslash.
// Ids are given out by the store (an `id` column is not allowed).
//
// player.txt has a `password` column: it is stored only as a salted hash.
// gameparameter.txt has the columns game|name|default|values, the values
// separated by commas. A proposal gets one parameter row per parameter of
// its game holding the default, and the game's play-mode letter when its
// `parlomexcompliant` column is left out; a ladder entrant without a
// position is placed last.

#include "matchmaker/Passwords.h"
#include "matchmaker/Store.h"

#include <string>

namespace matchmaker {

// Loads every seed file of the folder into the store, in one transaction;
// false with the file, line and reason on the first fault (nothing is kept).
bool loadSeed(Store& store, const std::string& folder, std::string& error,
              HashCost cost = HashCost::Interactive);

// Splits a seed line at its unescaped bars and resolves the escapes; false
// for a dangling backslash or an unknown escape.
bool splitSeedLine(const std::string& line, std::vector<std::string>& cells);

} // namespace matchmaker
