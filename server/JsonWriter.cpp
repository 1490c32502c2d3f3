/*
 * Appends JSON to one string as the calls come, with a single flag deciding where commas go. Keys,
 * values and opening brackets first write the comma that is due; finished values and closing
 * brackets make the next one due. Nesting is not tracked, so the caller must pair each Begin with
 * its End and give a Key before each value in an object.
 */
#include "server/JsonWriter.h"

#include "server/Reply.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tilvo::server {

JsonWriter::JsonWriter(size_t reserve) { _text.reserve(reserve); }

// Clearing the flag keeps a comma away from a value after its key and from the first item of a
// container: Key("a"), Int(1), Key("b") appends "a":1,"b": to the text.
void JsonWriter::BeforeValue() {
    if (_needComma) _text.push_back(',');
    _needComma = false;
}

JsonWriter& JsonWriter::BeginObject() {
    BeforeValue();
    _text.push_back('{');
    return *this;
}

JsonWriter& JsonWriter::EndObject() {
    _text.push_back('}');
    _needComma = true;
    return *this;
}

JsonWriter& JsonWriter::BeginArray() {
    BeforeValue();
    _text.push_back('[');
    return *this;
}

JsonWriter& JsonWriter::EndArray() {
    _text.push_back(']');
    _needComma = true;
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
    BeforeValue();
    AppendQuoted(key);
    _text.push_back(':');
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view value) {
    BeforeValue();
    AppendQuoted(value);
    _needComma = true;
    return *this;
}

JsonWriter& JsonWriter::Int(int64_t value) {
    BeforeValue();
    // The longest value, -9223372036854775808, takes 20 characters. to_chars adds no NUL, so the
    // length comes from its end pointer.
    std::array<char, 24> digits{};
    const char* end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    _text.append(digits.data(), static_cast<size_t>(end - digits.data()));
    _needComma = true;
    return *this;
}

JsonWriter& JsonWriter::Double(double value) {
    BeforeValue();
    if (std::isfinite(value)) {
        // The conversion nlohmann-json's dump uses, so a number reads the same as in every other reply.
        std::array<char, 64> digits{};
        const char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), value);
        _text.append(digits.data(), static_cast<size_t>(end - digits.data()));
    } else {
        _text.append("null");
    }
    _needComma = true;
    return *this;
}

// Printable ASCII without quotes or backslashes is copied straight; anything else takes the slower
// path through a Json value.
void JsonWriter::AppendQuoted(std::string_view text) {
    bool plain = true;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\') {
            plain = false;
            break;
        }
    }
    if (plain) {
        _text.push_back('"');
        _text.append(text);
        _text.push_back('"');
        return;
    }
    // Escapes, UTF-8 and invalid bytes: exactly as Reply::Send writes them.
    _text.append(Json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

}  // namespace tilvo::server
