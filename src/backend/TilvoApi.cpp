#include "backend/TilvoApi.h"

#include "model/GameMaster.h"

namespace tilvo {

TilvoApi& TilvoApi::Current() {
    static TilvoApi api;
    return api;
}

bool TilvoApi::Init() {
    endPoint = GameSettings::Current().internal_backend_endpoint;
    // A configured "https://host/" would otherwise give "https://host//signin".
    while (!endPoint.empty() && endPoint.back() == '/') endPoint.pop_back();
    return true;
}

}  // namespace tilvo
