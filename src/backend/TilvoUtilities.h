// Helpers shared by the screens and the backend client.
#pragma once

#include <string>

namespace tilvo {

class TilvoUtilities {
public:
    // "MM:SS" from seconds; minutes are not capped (3725 s is "62:05").
    static std::string FormatElapsedTime(float elapsed);
    // The common reading of a backend reply: true when it is a failure (transport, `error` set
    // or not a JSON object). A success clears the account's error flag. Bodies are logged masked.
    static bool CheckError(bool error, const std::string& body, const std::string& success, const std::string& failure);
};

}  // namespace tilvo
