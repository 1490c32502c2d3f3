/*
 * Works out which address a request really comes from when it passed through proxies. Add turns
 * configured text into ranges of family, bytes and prefix length, and Trusts compares an address
 * with them bit by bit. ClientOf walks the forwarded hops from the nearest outwards, using
 * Canonical on each and Trusts to decide whether to go on. Parsing goes through one helper that
 * reduces mapped IPv4 to plain IPv4, so both spellings match the same ranges. Ranges have to be
 * added before the lookups that rely on them.
 */
#include "server/TrustedProxies.h"

#include <arpa/inet.h>

#include <cstring>

namespace tilvo::server {

namespace {
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The address's bytes: 4 for IPv4 (also when mapped into IPv6), 16 for IPv6.
std::optional<std::pair<bool, std::array<uint8_t, 16>>> Parse(std::string_view text) {
    // inet_pton needs a terminated string, which a view does not promise, hence the copy.
    const std::string s(text);
    std::array<uint8_t, 16> bytes{};
    in_addr v4{};
    if (inet_pton(AF_INET, s.c_str(), &v4) == 1) {
        std::memcpy(bytes.data(), &v4, 4);
        return std::make_pair(false, bytes);
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, s.c_str(), &v6) != 1) return std::nullopt;
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(bytes.data(), v6.s6_addr + 12, 4);
        return std::make_pair(false, bytes);
    }
    std::memcpy(bytes.data(), v6.s6_addr, 16);
    return std::make_pair(true, bytes);
}

// A hop as proxies write it: an address, maybe with a port ("a.b.c.d:p", "[v6]:p").
std::string_view Host(std::string_view hop) {
    hop = Trim(hop);
    if (!hop.empty() && hop.front() == '[') {
        const size_t close = hop.find(']');
        // For "[::1]:443" the bracket closes at index 4, so 3 characters from index 1 give "::1".
        // An unclosed bracket gives an empty view, which does not parse as an address.
        return close == std::string_view::npos ? std::string_view() : hop.substr(1, close - 1);
    }
    const size_t colon = hop.find(':');
    // Exactly one colon means IPv4 with a port; a bare IPv6 address has at least two and is kept
    // whole.
    if (colon != std::string_view::npos && hop.find(':', colon + 1) == std::string_view::npos) return hop.substr(0, colon);
    return hop;
}
}  // namespace

std::optional<std::string> TrustedProxies::Canonical(std::string_view text) {
    const auto parsed = Parse(text);
    if (!parsed) return std::nullopt;
    char out[INET6_ADDRSTRLEN] = {};
    inet_ntop(parsed->first ? AF_INET6 : AF_INET, parsed->second.data(), out, sizeof out);
    return std::string(out);
}

bool TrustedProxies::Add(std::string_view range, std::string& error) {
    range = Trim(range);
    const size_t slash = range.find('/');
    const auto parsed = Parse(range.substr(0, slash));
    const int width = parsed && parsed->first ? 128 : 32;
    int bits = width;
    if (parsed && slash != std::string_view::npos) {
        const std::string_view count = range.substr(slash + 1);
        // -1 marks an unreadable count for the check below. At most three digits reach stoi, so it
        // cannot overflow.
        bits = count.empty() || count.size() > 3 || count.find_first_not_of("0123456789") != std::string_view::npos ? -1 : std::stoi(std::string(count));
    }
    if (!parsed || bits < 0 || bits > width) {
        error = "trusted-proxy: not an address or CIDR range: " + std::string(range);
        return false;
    }
    _ranges.push_back(Range{parsed->first, parsed->second, bits});
    return true;
}

bool TrustedProxies::Trusts(std::string_view address) const {
    const auto parsed = Parse(address);
    if (!parsed) return false;
    for (const Range& r : _ranges) {
        // IPv4 bytes are padded with zeros to 16, so without the family check they could match an
        // IPv6 range.
        if (r.V6 != parsed->first) continue;
        const int whole = r.Bits / 8;
        const int rest = r.Bits % 8;
        if (std::memcmp(r.Bytes.data(), parsed->second.data(), static_cast<size_t>(whole)) != 0) continue;
        const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
        // rest must be tested first: for a /128 range `whole` is 16, one past the last byte.
        if (rest == 0 || (r.Bytes[static_cast<size_t>(whole)] & mask) == (parsed->second[static_cast<size_t>(whole)] & mask)) return true;
    }
    return false;
}

std::string TrustedProxies::ClientOf(const std::string& peer, const std::vector<std::string_view>& forwardedFor) const {
    if (forwardedFor.empty() || !Trusts(peer)) return peer;
    // The hops from the nearest: every trusted one is passed over, the first other one is the client.
    std::vector<std::string_view> hops;
    // Several header values are joined in order into one list. A trailing comma or an empty value
    // adds an empty hop, which ends the walk below if it is reached.
    for (const std::string_view value : forwardedFor) {
        size_t start = 0;
        while (start <= value.size()) {
            const size_t comma = value.find(',', start);
            hops.push_back(value.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
    }
    std::string client = peer;
    for (auto it = hops.rbegin(); it != hops.rend(); ++it) {
        const auto address = Canonical(Host(*it));
        if (!address) break;  // what the trusted hop before it was given is not an address: that hop is the client
        client = *address;
        if (!Trusts(client)) break;
    }
    return client;
}

}  // namespace tilvo::server
