// The player's settings: sound switches and volumes, the camera's orbit speed, the overlays.
#pragma once

#include <string_view>

namespace tilvo {

class SettingsData {
public:
    static constexpr std::string_view ClassName = "SettingsData";

    bool PlayMusic = true;
    bool PlayEffects = true;
    float MusicVolume = 0.25f;
    float EffectsVolume = 0.5f;
    float SpinSpeed = 5.0f;
    bool FPSCounter = false;
    bool MemoryCounter = false;
    bool DeviceInfoCounter = false;

    // Self deduces as const or non-const, so one list can serve a visitor that reads the fields
    // and one that assigns them. A field missing here is invisible to every visitor.
    template <class Self, class Visit>
    static void Fields(Self& self, Visit&& field) {
        field("PlayMusic", self.PlayMusic);
        field("PlayEffects", self.PlayEffects);
        field("MusicVolume", self.MusicVolume);
        field("EffectsVolume", self.EffectsVolume);
        field("SpinSpeed", self.SpinSpeed);
        field("FPSCounter", self.FPSCounter);
        field("MemoryCounter", self.MemoryCounter);
        field("DeviceInfoCounter", self.DeviceInfoCounter);
    }

    // A fresh object supplies the member initializers, so MusicVolume returns to 0.25 and a new
    // field needs no line here.
    void Reset() { *this = SettingsData{}; }
    void Dump() const;
};

}  // namespace tilvo
