#include "analytics/TilvoAnalytics.h"

namespace tilvo {

TilvoAnalytics& TilvoAnalytics::Current() {
    static TilvoAnalytics analytics;
    return analytics;
}

void TilvoAnalytics::AppStart() { Reports.push_back("AppStart"); }

void TilvoAnalytics::GameStart(const std::string& boardId, const std::string&, const std::string&) {
    Reports.push_back("GameStart:" + boardId);
}

void TilvoAnalytics::GameResume(const std::string& boardId, const std::string&, const std::string&) {
    Reports.push_back("GameResume:" + boardId);
}

void TilvoAnalytics::GameEnd(const std::string& boardId, const std::string&, const std::string&, float, int, int, int, int) {
    Reports.push_back("GameEnd:" + boardId);
}

void TilvoAnalytics::GameAbort(const std::string& boardId, const std::string&, const std::string&, float, int, int, int,
                               int) {
    Reports.push_back("GameAbort:" + boardId);
}

}  // namespace tilvo
