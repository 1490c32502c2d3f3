// Music playlists and sound effects. Playback arrives with the audio work; until then the
// requests are recorded so that the game's calls can be checked.
#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tilvo {

class AudioManager : public engine::Component {
public:
    enum class AudioActions : std::int32_t {
        Audio_Match = 0,
        Audio_FailedMatch = 1,
        Audio_GameOver = 2,
        Audio_BlockedAction = 3,
        Audio_ButtonPress = 4
    };

    void Fire(AudioActions action);
    void Fire(const std::string& name);
    void AdjustMusic();

    // Every request in order, e.g. "Fire:Audio_Match", "AdjustMusic".
    const std::vector<std::string>& Requests() const { return _requests; }

private:
    std::vector<std::string> _requests;
};

}  // namespace tilvo
