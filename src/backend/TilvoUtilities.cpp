#include "backend/TilvoUtilities.h"

#include <fmt/format.h>

#include <cmath>

namespace tilvo {

std::string TilvoUtilities::FormatElapsedTime(float elapsed) {
    // Rounded as a whole before splitting, so 119.6 s reads 02:00 and never 01:60.
    const double total = std::round(static_cast<double>(elapsed));
    const auto minutes = static_cast<long long>(std::floor(total / 60.0));
    const auto seconds = static_cast<long long>(total - static_cast<double>(minutes) * 60.0);
    return fmt::format("{:02}:{:02}", minutes, seconds);
}

}  // namespace tilvo
