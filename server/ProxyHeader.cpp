/*
 * Recognises a PROXY header at the start of a connection from the bytes received so far. Parse
 * picks the version by signature and hands over to ParseV1 or ParseV2. No state is kept between
 * calls: after Incomplete the caller passes the same bytes again with more behind them, and after
 * Done it skips Length bytes to reach the connection's own data.
 */
#include "server/ProxyHeader.h"

#include "server/TrustedProxies.h"

#include <arpa/inet.h>

#include <algorithm>
#include <vector>

namespace tilvo::server {

namespace {
constexpr std::string_view V1 = "PROXY ";
// The length is given because the signature contains a zero byte, at which a plain literal would
// end.
constexpr std::string_view V2 = std::string_view("\r\n\r\n\0\r\nQUIT\n", 12);
constexpr size_t V2_FIXED = 16;     // signature, version and command, family, length
constexpr size_t V2_MAX_BODY = 536;  // addresses and extensions; a header of more is not a proxy's

// True while the bytes could still become the signature: "PRO" matches "PROXY ", "POST" does not.
// Empty input matches anything, so Parse deals with it first.
bool BeginsWithPartOf(std::string_view bytes, std::string_view signature) {
    const size_t n = std::min(bytes.size(), signature.size());
    return bytes.substr(0, n) == signature.substr(0, n);
}

ProxyHeader::Result Bad() { return {ProxyHeader::State::Bad, 0, {}}; }

// "PROXY TCP4 src dst sport dport\r\n", "PROXY TCP6 ...", or "PROXY UNKNOWN ...\r\n".
ProxyHeader::Result ParseV1(std::string_view bytes) {
    const size_t end = bytes.find("\r\n");
    // With no line end yet, more bytes can help only while the line may still fit in MAX_V1.
    if (end == std::string_view::npos) return bytes.size() >= ProxyHeader::MAX_V1 ? Bad() : ProxyHeader::Result{ProxyHeader::State::Incomplete, 0, {}};
    if (end + 2 > ProxyHeader::MAX_V1) return Bad();
    std::vector<std::string_view> words;
    std::string_view line = bytes.substr(V1.size(), end - V1.size());
    while (!line.empty()) {
        const size_t space = line.find(' ');
        words.push_back(line.substr(0, space));
        if (space == std::string_view::npos) break;
        line.remove_prefix(space + 1);
    }
    if (!words.empty() && words[0] == "UNKNOWN") return {ProxyHeader::State::Done, end + 2, {}};
    // A doubled space yields an empty word, so it breaks the count of five and the line is
    // refused.
    if (words.size() != 5 || (words[0] != "TCP4" && words[0] != "TCP6")) return Bad();
    const auto client = TrustedProxies::Canonical(words[1]);
    if (!client) return Bad();
    return {ProxyHeader::State::Done, end + 2, *client};
}

ProxyHeader::Result ParseV2(std::string_view bytes) {
    if (bytes.size() < V2_FIXED) return {ProxyHeader::State::Incomplete, 0, {}};
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned versionCommand = byte(12);
    const unsigned family = byte(13);
    // Big-endian: bytes 0x02 0x18 give 2 * 256 + 24 = 536, the largest body accepted.
    const size_t length = static_cast<size_t>(byte(14)) << 8 | byte(15);
    // Checked before waiting for the body, so a header with an excessive length is refused after
    // 16 bytes. Byte 0x21 is version 2, command 1 (PROXY); 0x20 is LOCAL.
    if ((versionCommand >> 4) != 2 || (versionCommand & 0xF) > 1 || length > V2_MAX_BODY) return Bad();
    if (bytes.size() < V2_FIXED + length) return {ProxyHeader::State::Incomplete, 0, {}};
    const size_t total = V2_FIXED + length;
    // LOCAL: the proxy's own connection (a health check); an unknown family: no client to name.
    if ((versionCommand & 0xF) == 0) return {ProxyHeader::State::Done, total, {}};
    const std::string_view body = bytes.substr(V2_FIXED, length);
    char text[INET6_ADDRSTRLEN] = {};
    if (family == 0x11) {  // TCP over IPv4: source, destination, ports
        // Two 4-byte addresses and two 2-byte ports make 12; for IPv6, 16 + 16 + 2 + 2 make 36.
        // The source comes first, so inet_ntop reads from the start, and extensions after the
        // ports are skipped through `total`.
        if (body.size() < 12 || !inet_ntop(AF_INET, body.data(), text, sizeof text)) return Bad();
    } else if (family == 0x21) {  // TCP over IPv6
        if (body.size() < 36 || !inet_ntop(AF_INET6, body.data(), text, sizeof text)) return Bad();
    } else {
        return {ProxyHeader::State::Done, total, {}};
    }
    const auto client = TrustedProxies::Canonical(text);
    return client ? ProxyHeader::Result{ProxyHeader::State::Done, total, *client} : Bad();
}
}  // namespace

ProxyHeader::Result ProxyHeader::Parse(std::string_view bytes) {
    if (bytes.empty()) return {State::Incomplete, 0, {}};
    if (BeginsWithPartOf(bytes, V1)) return bytes.size() < V1.size() ? Result{State::Incomplete, 0, {}} : ParseV1(bytes);
    if (BeginsWithPartOf(bytes, V2)) return bytes.size() < V2.size() ? Result{State::Incomplete, 0, {}} : ParseV2(bytes);
    return {State::NoHeader, 0, {}};
}

}  // namespace tilvo::server
