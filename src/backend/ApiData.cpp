/*
 * Holds the out-of-line parts of the wire records: the constructor that stamps a request with this
 * run's version and platform, the display name of a board type, and the GET query strings, where
 * both leaderboard queries extend MyDataQuery.
 */
#include "backend/ApiData.h"

#include "backend/Environment.h"

namespace tilvo {

// localId and authToken start empty and are left to whoever builds the request.
ApiData::GenericRequest::GenericRequest()
    : version(Environment::AppVersion()), platform(Environment::PlatformName()) {}

std::string ApiData::Leaderboard::GetTypeName() const {
    switch (lbType) {
        case 0: return "Score";
        case 1: return "Time";
        case 2: return "Moves";
        case 3: return "Today";
        // lbType is a plain number from the reply, so a value outside 0 to 3 still gets a name.
        default: return "UNKNOWN";
    }
}

std::string ApiData::MyDataQuery(const std::string& localId, const std::string& version, const std::string& authToken) {
    return "localId=" + localId + "&version=" + version + "&authToken=" + authToken;
}

std::string ApiData::LeaderboardQuery(const std::string& localId, const std::string& version,
                                      const std::string& authToken, const std::string& boardId,
                                      const std::string& gamemode, const std::string& themeId) {
    return MyDataQuery(localId, version, authToken) + "&boardId=" + boardId + "&gamemode=" + gamemode +
           "&themeId=" + themeId;
}

std::string ApiData::DailyLeaderboardQuery(const std::string& localId, const std::string& version, const std::string& authToken,
                                           const std::string& boardId, const std::string& date) {
    return MyDataQuery(localId, version, authToken) + "&boardId=" + boardId + "&date=" + date;
}

// Not built on MyDataQuery, because that one puts the version between the two fields.
std::string ApiData::BestScoresQuery(const std::string& localId, const std::string& authToken) {
    return "localId=" + localId + "&authToken=" + authToken;
}

}  // namespace tilvo
