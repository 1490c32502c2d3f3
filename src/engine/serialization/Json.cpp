#include "engine/serialization/Json.h"

#include "engine/core/JsonDepth.h"
#include "engine/core/Log.h"
#include "engine/serialization/internal/FloatText.h"

#include <array>
#include <charconv>
#include <cmath>

namespace tilvo::engine::json_detail {

namespace {

constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at text[i], or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    if (byte(i + 1) < low || byte(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

void AppendString(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t i = 0; i < text.size();) {
        // Plain characters go over in one piece.
        std::size_t run = i;
        while (run < text.size()) {
            const auto c = static_cast<unsigned char>(text[run]);
            if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
            ++run;
        }
        out.append(text.substr(i, run - i));
        i = run;
        if (i == text.size()) break;
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20) {
                        static constexpr char Hex[] = "0123456789abcdef";
                        out += "\\u00";
                        out += Hex[c >> 4];
                        out += Hex[c & 0xF];
                    } else {
                        out += static_cast<char>(c);
                    }
            }
            ++i;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) {
            out += ReplacementCharacter;
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    out += '"';
}

void AppendInteger(std::string& out, std::int64_t value) {
    std::array<char, 24> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

void AppendFloat(std::string& out, float value) {
    // JSON has no NaN or infinity; null reads back as the field's default.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // "-0" would read back as the integer 0 and lose its sign.
    if (value == 0 && std::signbit(value)) {
        out += "-0.0";
        return;
    }
    std::array<char, 32> buffer{};
    const auto result = internal::FloatToChars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

std::optional<float> FloatFromJsonNumber(double parsed) {
    // The parser widened the text to the nearest double. The shortest text of that double is the
    // original text whenever it had at most 15 digits (all float texts we write), and reading that
    // text as a float gives the correctly rounded float; a plain cast could round twice.
    std::array<char, 32> buffer{};
    const auto written = internal::FloatToChars(buffer.data(), buffer.data() + buffer.size(), parsed);
    float value = 0;
    const auto read = internal::FloatFromChars(buffer.data(), written.ptr, value);
    if (read.ec == std::errc{}) return value;
    if (std::fabs(parsed) < 1) return static_cast<float>(parsed);  // below the smallest float
    return std::nullopt;                                           // beyond the largest
}

Outcome<nlohmann::json> ParseObject(std::string_view text) {
    if (const std::string refusal = JsonRefusal(text); !refusal.empty()) {
        Log::WarningText("JSON Refused a document " + refusal);
        return Outcome<nlohmann::json>::Failure("JSON text " + refusal);
    }
    nlohmann::json parsed;
    try {
        parsed = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& error) {
        return Outcome<nlohmann::json>::Failure(std::string("not valid JSON: ") + error.what());
    }
    if (!parsed.is_object()) {
        return Outcome<nlohmann::json>::Failure(std::string("JSON text is not an object but ") + parsed.type_name());
    }
    return Outcome<nlohmann::json>::Success(std::move(parsed));
}

}  // namespace tilvo::engine::json_detail
