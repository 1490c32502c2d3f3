// The sink that posts each event as JSON to the backend's "/event", while the
// internal_analytics setting is on. A failed post is only logged; nothing is retried.
#pragma once

#include "analytics/SimpleAnalytics.h"
#include "backend/WebHelper.h"
#include "engine/scene/Handle.h"

namespace tilvo {

class InternalAnalytics : public SimpleAnalytics {
public:
    bool Init() override;  // finds the scene's WebHelper; without one the sink stays silent
    void SendEvent(const SimpleEvent& e) override;

private:
    engine::Handle<WebHelper> _helper;
};

}  // namespace tilvo
