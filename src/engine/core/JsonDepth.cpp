/*
 * Bounds the nesting and the number of values of a JSON text in one flat pass, before the parser
 * builds a tree from it. Both scans follow only strings, brackets and, for the count, commas, so
 * they give an answer for invalid text too. ParseJsonDocument parses just what JsonRefusal lets
 * through.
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
            // A stray closing bracket does not take depth below zero, so it cannot buy extra
            // levels for what follows.
            --depth;
        }
    }
    return true;
}

std::string JsonRefusal(std::string_view text) {
    int depth = 0;
    std::size_t values = 1;  // each container opens with one, each comma adds one
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxJsonDepth) return "nested deeper than " + std::to_string(MaxJsonDepth) + " levels";
            ++values;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (c == ',') {
            ++values;
        }
        // For "[1,2]" the count is 3: the initial one, one for the bracket and one for the comma.
        // Testing inside the loop ends the scan at the first value too many.
        if (values > MaxJsonValues) return "of more than " + std::to_string(MaxJsonValues) + " values";
    }
    return {};
}

nlohmann::json ParseJsonDocument(std::string_view text) {
    if (const std::string refusal = JsonRefusal(text); !refusal.empty()) {
        Log::WarningText("JSON Refused a document " + refusal);
        // The same result as for text that does not parse, so callers need one check.
        return nlohmann::json(nlohmann::json::value_t::discarded);
    }
    return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace tilvo::engine
