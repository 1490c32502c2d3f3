/*
 * Turns the value of a Range header and the size of the content into whole, part or unsatisfiable.
 * Syntax is judged first and falls back to the whole; a well-formed range is then measured against
 * the size and clipped to it.
 */
#include "server/ByteRange.h"

#include <charconv>

namespace tilvo::server {

namespace {
// Digits alone pass: from_chars skips no blanks and takes no sign for an unsigned type, and
// overflow or trailing text fails too.
bool ParseNumber(std::string_view text, uint64_t& out) {
    if (text.empty()) return false;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}
}  // namespace

ByteRange ByteRange::Parse(std::string_view header, uint64_t size) {
    header = Trim(header);
    constexpr std::string_view UNIT = "bytes=";
    // Anything but one well-formed range of bytes is ignored, as a server may.
    if (header.substr(0, UNIT.size()) != UNIT) return {};
    const std::string_view set = Trim(header.substr(UNIT.size()));
    if (set.find(',') != std::string_view::npos) return {};
    const size_t dash = set.find('-');
    if (dash == std::string_view::npos) return {};
    const std::string_view from = Trim(set.substr(0, dash));
    const std::string_view to = Trim(set.substr(dash + 1));
    uint64_t first = 0;
    uint64_t last = 0;
    if (from.empty()) {  // the last N bytes
        if (!ParseNumber(to, last)) return {};
        if (last == 0 || size == 0) return {Kind::Unsatisfiable};
        // A suffix longer than the content means all of it: "-500" of 200 bytes gives first 0 and
        // length 200.
        const uint64_t length = last < size ? last : size;
        return {Kind::Part, size - length, length};
    }
    if (!ParseNumber(from, first)) return {};
    // For size 0, size - 1 would wrap round; first >= size then settles that case.
    if (to.empty()) last = size == 0 ? 0 : size - 1;
    else if (!ParseNumber(to, last) || last < first) return {};
    if (first >= size) return {Kind::Unsatisfiable};
    if (last >= size) last = size - 1;
    // Both ends are inclusive, so "0-99" has length 100.
    return {Kind::Part, first, last - first + 1};
}

}  // namespace tilvo::server
