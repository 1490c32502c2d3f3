// One analytics event as the internal sink posts it to "/event" (members in this order).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tilvo {

class SimpleEvent {
public:
    static constexpr std::string_view ClassName = "SimpleEvent";
    std::int64_t Time = 0;  // UTC ticks when made
    std::string Name;
    std::string User;  // the current user's id
    std::string Data;  // query-style parameters, inserted unescaped
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("Time", self.Time);
        field("Name", self.Name);
        field("User", self.User);
        field("Data", self.Data);
    }
};

}  // namespace tilvo
