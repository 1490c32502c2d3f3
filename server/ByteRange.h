// The one byte range of a `Range` header a reply honours. Several ranges are answered with the
// whole file: serving them would cost a part header and a seek each, for no client of ours.
#pragma once

#include <cstdint>
#include <string_view>

namespace tilvo::server {

struct ByteRange {
    enum class Kind { Whole, Part, Unsatisfiable };
    Kind What = Kind::Whole;
    uint64_t First = 0;
    uint64_t Length = 0;

    static ByteRange Parse(std::string_view header, uint64_t size);  // header without its name; empty: Whole
};

}  // namespace tilvo::server
