#include "backend/TilvoApi.h"

namespace tilvo {

TilvoApi& TilvoApi::Current() {
    static TilvoApi api;
    return api;
}

void TilvoApi::Init() { ++_inits; }

}  // namespace tilvo
