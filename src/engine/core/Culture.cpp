#include "engine/core/Culture.h"

namespace tilvo::engine {

std::string Culture::FormatGrouped(std::int64_t value) {
    const bool negative = value < 0;
    // Through unsigned so that the most negative value has a magnitude too.
    std::uint64_t magnitude = negative ? std::uint64_t(0) - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += _groupSeparator;
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

}  // namespace tilvo::engine
