// The proxies in front of the server (`trusted-proxy`: addresses and CIDR ranges), and the client
// address a request comes from behind them. Only a trusted peer's word counts: its PROXY protocol
// header or X-Forwarded-For names the client; the same from anyone else is ignored, so a client
// cannot choose the address its limits are counted under.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tilvo::server {

class TrustedProxies {
public:
    // An address in its canonical text (IPv4 dotted, IPv6 as inet_ntop writes it; an IPv4 address
    // mapped into IPv6 as IPv4); nothing when the text is no address.
    static std::optional<std::string> Canonical(std::string_view text);

    // "a.b.c.d", "a.b.c.d/n", "v6", "v6/n", each trimmed; false (and `error` says which) on the first bad one.
    bool Add(std::string_view range, std::string& error);
    bool Empty() const { return _ranges.empty(); }
    bool Trusts(std::string_view address) const;  // a canonical address

    // The client behind `peer` (canonical) as the X-Forwarded-For values say, each "a, b, c" with
    // the nearest hop last: the right-most hop that is not a trusted proxy. `peer` itself when it
    // is not trusted or the header names nobody usable.
    std::string ClientOf(const std::string& peer, const std::vector<std::string_view>& forwardedFor) const;

private:
    struct Range {
        bool V6 = false;
        std::array<uint8_t, 16> Bytes{};
        int Bits = 0;
    };
    std::vector<Range> _ranges;
};

}  // namespace tilvo::server
