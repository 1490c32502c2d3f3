// Helpers shared by the screens and the backend client.
#pragma once

#include <string>

namespace tilvo {

class TilvoUtilities {
public:
    // "MM:SS" from seconds; minutes are not capped (3725 s is "62:05").
    static std::string FormatElapsedTime(float elapsed);
};

}  // namespace tilvo
