/*
 * Sends each event as JSON to the backend, using the WebHelper that Init looked up. Init has to
 * succeed before events can leave; until then the handle is empty and SendEvent returns early.
 */
#include "analytics/InternalAnalytics.h"

#include "backend/TilvoApi.h"
#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/serialization/Json.h"
#include "model/GameMaster.h"

namespace tilvo {

using engine::Log;

bool InternalAnalytics::Init() {
    WebHelper* helper = WebHelper::Find();
    if (!helper) return false;
    _helper = helper->GetHandleAs<WebHelper>();
    return true;
}

void InternalAnalytics::SendEvent(const SimpleEvent& e) {
    // Resolved anew for each event, so one that arrives after the helper has gone is dropped.
    WebHelper* helper = _helper.Get();
    if (!GameSettings::Current().internal_analytics || !helper) return;
    const std::string body = engine::ToJson(e);
    Log::InfoText(engine::MaskCredentials(body));  // the event names its account
    helper->PostJson(TilvoApi::Current().Endpoint() + "/event", body, [](bool error, const std::string& text) {
        Log::Info("Error: {0}; Text: {1}", error, engine::ReplyForLog(text));
    });
}

}  // namespace tilvo
