// Number formatting of the player's culture (digit grouping), as the in-game texts show it.
#pragma once

#include <cstdint>
#include <string>

namespace tilvo::engine {

class Culture {
public:
    static const std::string& GroupSeparator() { return _groupSeparator; }
    static void SetGroupSeparator(std::string separator) { _groupSeparator = std::move(separator); }
    static std::string FormatGrouped(std::int64_t value);  // 1234567 -> "1,234,567"

private:
    static inline std::string _groupSeparator = ",";
};

}  // namespace tilvo::engine
