#include "audio/AudioManager.h"

namespace tilvo {

namespace {
const char* ActionName(AudioManager::AudioActions action) {
    switch (action) {
        case AudioManager::AudioActions::Audio_Match: return "Audio_Match";
        case AudioManager::AudioActions::Audio_FailedMatch: return "Audio_FailedMatch";
        case AudioManager::AudioActions::Audio_GameOver: return "Audio_GameOver";
        case AudioManager::AudioActions::Audio_BlockedAction: return "Audio_BlockedAction";
        case AudioManager::AudioActions::Audio_ButtonPress: return "Audio_ButtonPress";
    }
    return "Unknown";
}
}  // namespace

void AudioManager::Fire(AudioActions action) { _requests.push_back(std::string("Fire:") + ActionName(action)); }

void AudioManager::Fire(const std::string& name) { _requests.push_back("Fire:" + name); }

void AudioManager::AdjustMusic() { _requests.push_back("AdjustMusic"); }

}  // namespace tilvo
