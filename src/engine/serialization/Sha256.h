// SHA-256 of a byte string, as 64 lower-case hex digits (how manifests and ETags spell digests).
#pragma once

#include <string>
#include <string_view>

namespace tilvo::engine {

class Sha256 {
public:
    static std::string Hex(std::string_view bytes);
};

}  // namespace tilvo::engine
