// How deep a JSON text nests and how many values it holds, measured before anything parses it.
// nlohmann's parser itself copes with any depth, but copying, dumping and walking a parsed tree
// recurse once per level, so a document nested a few ten thousand levels deep (a few kilobytes of
// brackets) would overflow the stack; and a megabyte of "{}," is a third of a million records,
// whose parsing alone holds the frame for half a second. Every document the game reads from the
// network or from a file is held to MaxJsonDepth and MaxJsonValues.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace tilvo::engine {

inline constexpr int MaxJsonDepth = 64;  // far beyond any document the game or its backend writes
// Values and members together (an account's scores on every board, mode and theme of a full
// catalogue are some 14,000; a group manifest at its size limit some 12,000): a document this
// large is parsed in a few tens of milliseconds, twice over (the answer check, then its reader).
inline constexpr std::size_t MaxJsonValues = 16'384;

// True when no array or object of `text` lies more than `limit` levels deep (text inside strings
// does not count). Any text is measured, valid JSON or not; the scan stops at the first level past
// the limit.
bool JsonDepthWithin(std::string_view text, int limit = MaxJsonDepth);

// Why `text` is refused before parsing: "nested deeper than 64 levels" or "of more than 16384
// values"; empty when it is within both limits.
std::string JsonRefusal(std::string_view text);

// The parsed document, or a discarded value when the text is not JSON or JsonRefusal refuses it;
// the latter logs "JSON Refused a document " + the refusal.
nlohmann::json ParseJsonDocument(std::string_view text);

}  // namespace tilvo::engine
