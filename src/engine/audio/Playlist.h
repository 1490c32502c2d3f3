// A named list of songs (clip names) that a playlist controller plays one after another.
#pragma once

#include <string>
#include <vector>

namespace tilvo::engine {

struct Playlist {
    std::string Name;
    std::vector<std::string> Songs;
    bool Shuffle = false;  // a fresh random order each time round
    float Volume = 1.0f;   // under the playlist master volume
};

}  // namespace tilvo::engine
