// Frame rate, memory and device readouts in a screen corner; each readout switches on its own.
// Builds its own canvas child at Awake and refreshes twice a second from the wall clock. The
// rate is of frames presented (the window app tells it of each), not of the scene's steps: a
// still screen draws none.
// Created before the game scene is composed, so the options screen finds it to switch.
#pragma once

#include "engine/ui/PerformanceReadouts.h"

#include <cstdint>
#include <string>

namespace tilvo::engine {

class TextLabel;

class PerformanceOverlay : public PerformanceReadouts {
public:
    void SetFpsCounterEnabled(bool on) override { _fps = on; }
    void SetMemoryCounterEnabled(bool on) override { _memory = on; }
    void SetDeviceInfoEnabled(bool on) override { _device = on; }
    bool FpsCounterEnabled() const override { return _fps; }
    bool MemoryCounterEnabled() const override { return _memory; }
    bool DeviceInfoEnabled() const override { return _device; }

    void SetRendererDescription(std::string text) { _renderer = std::move(text); }
    void FramePresented() { ++_framesInWindow; }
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
    float _fpsValue = 0, _frameMs = 0, _cpuMs = 0;
    double _windowCpu = 0;  // the main thread's CPU time when the window began, ms
};

}  // namespace tilvo::engine
