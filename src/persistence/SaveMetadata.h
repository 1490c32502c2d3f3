// Version and dates of one save.
#pragma once

#include <cstdint>
#include <string_view>

namespace tilvo {

class SaveMetadata {
public:
    static constexpr std::string_view ClassName = "SaveMetadata";

    SaveMetadata();  // runs Reset

    std::int64_t Version = 0;       // layout version the save was written with; lower ones are discarded
    std::int64_t CreationDate = 0;  // ticks when the save was first created; kept across loads
    std::int64_t LastUpdate = 0;    // ticks of the last write

    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("Version", self.Version);
        field("CreationDate", self.CreationDate);
        field("LastUpdate", self.LastUpdate);
    }

    void Reset();  // current version, created now, never written
    void Dump() const;
};

}  // namespace tilvo
