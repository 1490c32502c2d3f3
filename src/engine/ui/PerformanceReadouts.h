// The frame-rate, memory and device-information readouts over the interface, each switched on
// its own. The platform layer supplies the overlay that measures and draws them; a headless
// scene has none, so whoever switches them holds a pointer that may be null.
#pragma once

#include "engine/scene/Component.h"

namespace tilvo::engine {

class PerformanceReadouts : public Component {
public:
    virtual void SetFpsCounterEnabled(bool on) = 0;
    virtual void SetMemoryCounterEnabled(bool on) = 0;
    virtual void SetDeviceInfoEnabled(bool on) = 0;
    virtual bool FpsCounterEnabled() const = 0;
    virtual bool MemoryCounterEnabled() const = 0;
    virtual bool DeviceInfoEnabled() const = 0;
};

}  // namespace tilvo::engine
