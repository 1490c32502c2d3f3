// A named effect made of interchangeable clips: each play picks one of them.
#pragma once

#include <string>
#include <vector>

namespace tilvo::engine {

struct SoundGroup {
    std::string Name;
    std::vector<std::string> Clips;
    float Volume = 1.0f;  // under the master volume
};

}  // namespace tilvo::engine
