// How deep a JSON text nests, measured before anything parses it. nlohmann's parser itself copes
// with any depth, but copying, dumping and walking a parsed tree recurse once per level, so a
// document nested a few ten thousand levels deep (a few kilobytes of brackets) would overflow the
// stack. Every document the game reads from the network or from a file is held to MaxJsonDepth.
#pragma once

#include <nlohmann/json.hpp>

#include <string_view>

namespace tilvo::engine {

inline constexpr int MaxJsonDepth = 64;  // far beyond any document the game or its backend writes

// True when no array or object of `text` lies more than `limit` levels deep (text inside strings
// does not count). Any text is measured, valid JSON or not; the scan stops at the first level past
// the limit.
bool JsonDepthWithin(std::string_view text, int limit = MaxJsonDepth);

// The parsed document, or a discarded value when the text is not JSON or nests deeper than
// MaxJsonDepth; the latter logs "JSON Refused a document nested deeper than 64 levels".
nlohmann::json ParseJsonDocument(std::string_view text);

}  // namespace tilvo::engine
