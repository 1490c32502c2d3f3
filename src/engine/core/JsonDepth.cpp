/*
 * Measures nesting with a flat scan of the characters, so the check itself uses no stack per
 * level, and parses only what passes it.
 */
#include "engine/core/JsonDepth.h"

#include "engine/core/Log.h"

namespace tilvo::engine {

bool JsonDepthWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;  // the escaped character, whatever it is, cannot end the string
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Stray closing brackets never take the depth below 0; otherwise "]]" in front would
            // allow two extra levels later.
            --depth;
        }
    }
    return true;
}

nlohmann::json ParseJsonDocument(std::string_view text) {
    if (!JsonDepthWithin(text)) {
        Log::Warning("JSON Refused a document nested deeper than {0} levels", MaxJsonDepth);
        // The same discarded value as for a failed parse, so callers need a single is_discarded
        // check.
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace tilvo::engine
