/*
 * Parses a body once and hands out its fields after checking type and bounds. Each read goes
 * through Field, which yields nothing once a failure is recorded, so a caller can read all its
 * fields in a row and test Ok() once before using them. A failed read returns an empty string, 0
 * or false, which only Ok() tells apart from a real value.
 */
#include "server/RequestReader.h"

#include <cmath>

namespace tilvo::server {

RequestReader::RequestReader(const std::string& body) {
    // With exceptions off, malformed text gives a discarded value instead of a throw.
    _doc = nlohmann::json::parse(body, nullptr, false);
    if (_doc.is_discarded()) Fail("REQ-EJSON", "body is not JSON");
    else if (!_doc.is_object()) Fail("REQ-EJSON", "body is not a JSON object");
}

void RequestReader::Fail(std::string code, std::string message) {
    // The code doubles as the failure flag, so it must not be empty, and the first one recorded
    // wins.
    if (!_code.empty()) return;
    _code = std::move(code);
    _message = std::move(message);
}

// An explicit null counts as absent. The pointer leads into _doc and is valid only as long as the
// reader.
const nlohmann::json* RequestReader::Field(const char* key, bool required) {
    if (!Ok()) return nullptr;
    auto it = _doc.find(key);
    if (it == _doc.end() || it->is_null()) {
        if (required) Fail("REQ-EMISSING", std::string("missing field ") + key);
        return nullptr;
    }
    return &*it;
}

std::string RequestReader::String(const char* key, size_t maxLength, bool required) {
    const auto* field = Field(key, required);
    if (!field) return {};
    if (!field->is_string()) {
        Fail("REQ-ETYPE", std::string(key) + " must be a string");
        return {};
    }
    const auto& text = field->get_ref<const std::string&>();
    // The limit counts bytes, not characters: an accented letter in UTF-8 takes two or more.
    if (text.size() > maxLength) {
        Fail("REQ-ERANGE", std::string(key) + " is too long");
        return {};
    }
    // Neither engine can keep one faithfully (PostgreSQL would cut the text there).
    if (text.find('\0') != std::string::npos) {
        Fail("REQ-EFIELD", std::string(key) + " holds a NUL character");
        return {};
    }
    return text;
}

std::string RequestReader::JsonText(const char* key, size_t maxLength, bool required) {
    std::string text = String(key, maxLength, required);
    // An empty string is let through although it is not JSON. Other text is parsed only as a check
    // and returned exactly as it was sent.
    if (!Ok() || text.empty()) return text;
    if (nlohmann::json::parse(text, nullptr, false).is_discarded()) {
        Fail("REQ-ETYPE", std::string(key) + " must hold JSON text");
        return {};
    }
    return text;
}

int64_t RequestReader::Integer(const char* key, int64_t min, int64_t max) {
    const auto* field = Field(key, true);
    if (!field) return 0;
    // A number written as 5.0 is stored as floating point and refused here.
    if (!field->is_number_integer()) {
        Fail("REQ-ETYPE", std::string(key) + " must be an integer");
        return 0;
    }
    // Must come before the signed read: 9223372036854775808 would turn into the lowest negative
    // value and could then pass a negative minimum.
    if (field->is_number_unsigned() && field->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) {
        Fail("REQ-ERANGE", std::string(key) + " is out of range");
        return 0;
    }
    const int64_t value = field->get<int64_t>();
    if (value < min || value > max) {
        Fail("REQ-ERANGE", std::string(key) + " is out of range");
        return 0;
    }
    return value;
}

double RequestReader::Number(const char* key, double min, double max) {
    const auto* field = Field(key, true);
    if (!field) return 0;
    if (!field->is_number()) {
        Fail("REQ-ETYPE", std::string(key) + " must be a number");
        return 0;
    }
    const double value = field->get<double>();
    // NaN compares false with both bounds, so it needs its own test. Whole numbers are accepted
    // too.
    if (!std::isfinite(value) || value < min || value > max) {
        Fail("REQ-ERANGE", std::string(key) + " is out of range");
        return 0;
    }
    return value;
}

bool RequestReader::Bool(const char* key, bool required) {
    const auto* field = Field(key, required);
    if (!field) return false;
    if (!field->is_boolean()) {
        Fail("REQ-ETYPE", std::string(key) + " must be true or false");
        return false;
    }
    return field->get<bool>();
}

// Works on bytes with spelled-out ranges, so the locale plays no part and non-ASCII characters are
// refused.
bool IsValidLocalId(const std::string& id) {
    if (id.empty() || id.size() > 128) return false;
    for (unsigned char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == ':' ||
                        c == '-';
        if (!ok) return false;
    }
    return true;
}

}  // namespace tilvo::server
