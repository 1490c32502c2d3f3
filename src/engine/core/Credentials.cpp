/*
 * Hides credential values and shortens local ids in JSON, query strings and URLs before they are
 * logged. MaskCredentials chooses the JSON or the query path by the first character that is not
 * blank. The JSON path parses the text, rewrites the tree in place through MaskTree and dumps it
 * again; the query path copies the text pair by pair. Both decide by key, through IsCredentialKey
 * and IsLocalIdKey. ReplyForLog masks, then escapes and shortens; UrlForLog masks the user part
 * and ends in ReplyForLog.
 */
#include "engine/core/Credentials.h"

#include "engine/core/JsonDepth.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cctype>

namespace tilvo::engine {

namespace {
std::string Lower(std::string_view text) {
    std::string out(text);
    // tolower is undefined for negative values other than EOF, so the lambda takes unsigned char;
    // where char is signed, a byte above 0x7F would otherwise arrive negative.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// `depth` counts the levels above `node`, those of enclosing documents included, so texts inside
// strings inside strings never take the walk deeper than MaxJsonDepth in all.
void MaskTree(nlohmann::ordered_json& node, int depth) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (IsCredentialKey(it.key()) && it.value().is_string()) {
                it.value() = MaskSecret(it.value().get<std::string>());
            } else if (IsLocalIdKey(it.key()) && it.value().is_string()) {
                it.value() = MaskLocalId(it.value().get<std::string>());
            } else {
                MaskTree(it.value(), depth + 1);
            }
        }
    } else if (node.is_array()) {
        for (auto& item : node) MaskTree(item, depth + 1);
    } else if (node.is_string()) {
        // Account saves travel as JSON text inside a string member.
        const auto& text = node.get_ref<const std::string&>();
        if (!text.empty() && (text.front() == '{' || text.front() == '[')) {
            // The text inside gets only the levels its surroundings left over: a string at depth 3
            // may hold 61 more, one at depth 64 none.
            if (!JsonDepthWithin(text, MaxJsonDepth - depth)) {
                node = std::string(CredentialMask);  // too deep to look inside: show nothing of it
                return;
            }
            auto inner = nlohmann::ordered_json::parse(text, nullptr, false);
            if (!inner.is_discarded()) {
                // Passes depth, not depth + 1: the string itself is no container, and the inner
                // root adds its level when its children are visited.
                MaskTree(inner, depth);
                node = inner.dump();
            }
        }
    }
}
}  // namespace

bool IsCredentialKey(std::string_view key) {
    const std::string k = Lower(key);
    // A reply's "code" is its error code, not a credential; authorisation codes say so in their key.
    if (k == "authcode" || k == "authorizationcode") return true;
    static constexpr std::array<std::string_view, 5> parts{"password", "token", "authcode", "secret", "authorization"};
    // A part anywhere in the key is enough: "FBToken" becomes "fbtoken" and matches "token".
    return std::any_of(parts.begin(), parts.end(), [&](std::string_view p) { return k.find(p) != std::string::npos; });
}

std::string MaskSecret(std::string_view value) { return value.empty() ? std::string() : std::string(CredentialMask); }

bool IsLocalIdKey(std::string_view key) {
    const std::string k = Lower(key);
    return k == "localid" || k == "remoteid" || k == "newlocalid" || k == "user";
}

std::string MaskLocalId(std::string_view id) {
    // Four characters of a device id of 16 or more leave far too many for a guess to find it.
    constexpr std::size_t SHOWN = 4;
    // Equals SHOWN plus the mask's length, so masking twice changes nothing: "abcd********" has 12
    // characters and gives itself back. UrlForLog relies on this, since its query is masked again
    // in ReplyForLog; with a higher limit the four characters would be lost there.
    constexpr std::size_t SHOWN_FROM = 12;
    if (id.empty()) return {};
    if (id.size() < SHOWN_FROM) return std::string(CredentialMask);
    return std::string(id.substr(0, SHOWN)) + std::string(CredentialMask);
}

std::string MaskCredentialsInJson(std::string_view json) {
    // Too large, too deep or too many values to walk in a frame: nothing of it is shown.
    if (json.size() > MaxMaskedReplyBytes || !JsonRefusal(json).empty()) return std::string(CredentialMask);
    // With exceptions off, bad text yields a discarded value. The ordered type keeps the members
    // in the order they came in.
    auto tree = nlohmann::ordered_json::parse(json, nullptr, false);
    if (tree.is_discarded()) return std::string(CredentialMask);  // unreadable: show nothing of it
    MaskTree(tree, 0);
    return tree.dump();
}

std::string MaskCredentialsInQuery(std::string_view query) {
    std::string out;
    std::string_view rest = query;
    if (const auto q = rest.find('?'); q != std::string_view::npos) {
        out.append(rest.substr(0, q + 1));
        rest.remove_prefix(q + 1);
    }
    bool first = true;
    while (true) {
        const auto amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        if (!first) out.push_back('&');
        first = false;
        const auto eq = pair.find('=');
        if (eq != std::string_view::npos && IsCredentialKey(pair.substr(0, eq))) {
            out.append(pair.substr(0, eq + 1));
            out.append(MaskSecret(pair.substr(eq + 1)));
        } else if (eq != std::string_view::npos && IsLocalIdKey(pair.substr(0, eq))) {
            out.append(pair.substr(0, eq + 1));
            out.append(MaskLocalId(pair.substr(eq + 1)));
        } else {
            out.append(pair);
        }
        // Must leave before the next line: npos + 1 wraps to 0, nothing would be removed, and the
        // last pair would be appended without end.
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return out;
}

std::string MaskCredentials(std::string_view text) {
    const auto start = text.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && (text[start] == '{' || text[start] == '[')) return MaskCredentialsInJson(text);
    return MaskCredentialsInQuery(text);
}

std::string ReplyForLog(std::string_view reply) {
    const auto start = reply.find_first_not_of(" \t\r\n");
    const bool json = start != std::string_view::npos && (reply[start] == '{' || reply[start] == '[');
    if (json && reply.size() > MaxMaskedReplyBytes) return std::string(CredentialMask) + "... (" + std::to_string(reply.size()) + " bytes)";
    // Masks before cutting, because a JSON text cut short would no longer parse and the whole line
    // would shrink to the mask.
    const std::string masked = MaskCredentials(reply);
    std::string out;
    // Counts masked bytes before escaping; a line feed takes one of them but is written as the
    // four characters \x0a.
    const std::size_t shown = std::min(masked.size(), MaxLoggedReplyBytes);
    out.reserve(shown + 16);
    static constexpr char Hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < shown; ++i) {
        const auto c = static_cast<unsigned char>(masked[i]);
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < masked.size()) out += "... (" + std::to_string(masked.size()) + " bytes)";
    return out;
}

std::string UrlForLog(std::string_view url) {
    std::string text(url);
    if (const auto scheme = text.find("://"); scheme != std::string::npos) {
        const std::size_t host = scheme + 3;
        const std::size_t end = std::min(text.find_first_of("/?#", host), text.size());
        if (const auto at = text.rfind('@', end == 0 ? 0 : end - 1); at != std::string::npos && at >= host && at < end)
            text.replace(host, at - host, CredentialMask);
    }
    return ReplyForLog(MaskCredentialsInQuery(text));
}

}  // namespace tilvo::engine
