/*
 * Turns a request target into decoded key and value pairs. Parse cuts the text at "&" and "="
 * first and decodes each piece afterwards, so an escaped "%26" inside a value does not split it.
 */
#include "server/Query.h"

namespace tilvo::server {

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string Query::Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape that is cut short or not hexadecimal stays as text: "100%" and "%4G" come out
        // unchanged. Decoding is a single pass, so "%2541" gives "%41".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = HexValue(text[i + 1]);
            const int lo = HexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

Query Query::Parse(std::string_view target) {
    Query query;
    // Without a "?", a target starting with "/" is only a path and has no parameters; other text
    // is taken as the query itself.
    if (auto mark = target.find('?'); mark != std::string_view::npos) target = target.substr(mark + 1);
    else if (!target.empty() && target.front() == '/') target = {};
    while (!target.empty()) {
        const size_t amp = target.find('&');
        const std::string_view pair = target.substr(0, amp);
        if (!pair.empty()) {
            // Only the first "=" divides: "a=b=c" gives "a" the value "b=c", and "flag" alone gets
            // an empty value.
            const size_t eq = pair.find('=');
            if (eq == std::string_view::npos) query._values.emplace(Decode(pair), std::string());
            else query._values.emplace(Decode(pair.substr(0, eq)), Decode(pair.substr(eq + 1)));
        }
        if (amp == std::string_view::npos) break;
        target.remove_prefix(amp + 1);
    }
    return query;
}

std::optional<std::string> Query::Get(const std::string& key) const {
    auto it = _values.find(key);
    if (it == _values.end()) return std::nullopt;
    return it->second;
}

}  // namespace tilvo::server
