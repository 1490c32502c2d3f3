// Helpers shared by the screens and the backend client.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tilvo {

class TilvoUtilities {
public:
    // "MM:SS" from seconds; minutes are not capped (3725 s is "62:05").
    static std::string FormatElapsedTime(float elapsed);
    // A score as every screen shows it: digits grouped as the culture groups them ("1,830").
    static std::string FormatScore(std::int64_t score);
    // The common reading of a backend reply: true when it is a failure (transport, `error` set
    // or not a JSON object). A success clears the account's error flag. Bodies are logged masked.
    static bool CheckError(bool error, const std::string& body, const std::string& success, const std::string& failure);

    // Backend credentials travel unescaped in queries, so the backend issues them in the URL-safe
    // alphabet (letters, digits, "-", "_", ".", "~"); a reply's password or token outside it, empty
    // or longer than MAX_CREDENTIAL_LENGTH is refused before anything is stored.
    static constexpr std::size_t MAX_CREDENTIAL_LENGTH = 512;
    static constexpr std::size_t MAX_NAME_LENGTH = 256;  // the account's display name from a reply
    static bool IsWellFormedCredential(std::string_view text);
};

}  // namespace tilvo
