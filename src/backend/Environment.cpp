#include "backend/Environment.h"

namespace tilvo {

Environment& Environment::Current() {
    static Environment environment;
    return environment;
}

void Environment::Dump() { ++_dumps; }

}  // namespace tilvo
