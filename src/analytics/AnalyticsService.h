// The engine's analytics service as the engine sink sees it: typed, named values per event.
// Whoever provides one registers it with Services::Set<AnalyticsService>; without one the
// engine sink sends nothing.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tilvo {

using AnalyticsValue = std::variant<std::string, bool, std::int32_t, std::int64_t, float>;
using AnalyticsValues = std::vector<std::pair<std::string, AnalyticsValue>>;  // in insertion order

class AnalyticsService {
public:
    enum class Standard { GameStart, GameOver };

    virtual ~AnalyticsService() = default;
    virtual void StandardEvent(Standard kind, const AnalyticsValues& values) = 0;
    virtual void CustomEvent(const std::string& name, const AnalyticsValues& values) = 0;
};

}  // namespace tilvo
