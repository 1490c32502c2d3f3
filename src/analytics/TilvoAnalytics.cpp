/*
 * Creates the shared composite on first use and initialises it once; after a reset, the next call
 * builds another.
 */
#include "analytics/TilvoAnalytics.h"

#include "analytics/AnalyticsComposite.h"

namespace tilvo {

TilvoAnalytics& TilvoAnalytics::Current() {
    if (!_current) {
        _current = std::make_unique<AnalyticsComposite>();
        _current->Init();
    }
    return *_current;
}

void TilvoAnalytics::ResetForTests() { _current.reset(); }

}  // namespace tilvo
