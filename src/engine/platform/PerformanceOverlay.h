// Frame rate, memory and device readouts in a screen corner; each readout switches on its own.
// Builds its own canvas child at Awake and refreshes twice a second from the wall clock.
#pragma once

#include "engine/scene/Component.h"

#include <cstdint>
#include <string>

namespace tilvo::engine {

class TextLabel;

class PerformanceOverlay : public Component {
public:
    void SetFpsCounterEnabled(bool on) { _fps = on; }
    void SetMemoryCounterEnabled(bool on) { _memory = on; }
    void SetDeviceInfoEnabled(bool on) { _device = on; }
    bool FpsCounterEnabled() const { return _fps; }
    bool MemoryCounterEnabled() const { return _memory; }
    bool DeviceInfoEnabled() const { return _device; }

    void SetRendererDescription(std::string text) { _renderer = std::move(text); }
    std::string CurrentText() const;  // what the readouts show now

    static std::int64_t ResidentBytes();  // of this process; 0 where unknown

protected:
    void Awake() override;
    void Update() override;

private:
    std::string DeviceText() const;

    bool _fps = false, _memory = false, _device = false;
    std::string _renderer;
    TextLabel* _label = nullptr;
    std::uint64_t _lastCounter = 0;
    std::uint64_t _windowStart = 0;
    int _framesInWindow = 0;
    int _shownFlags = -1;
    float _fpsValue = 0, _frameMs = 0;
};

}  // namespace tilvo::engine
