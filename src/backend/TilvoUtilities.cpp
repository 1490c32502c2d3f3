/*
 * Turns times and scores into display text and judges backend replies and credentials by shared
 * rules. The functions keep no state here; the reply check logs either way and, on success, clears
 * the error flag through the save.
 */
#include "backend/TilvoUtilities.h"

#include "engine/core/Culture.h"

#include "backend/ApiData.h"
#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/serialization/Json.h"
#include "persistence/SaveManager.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tilvo {

using engine::Log;

std::string TilvoUtilities::FormatElapsedTime(float elapsed) {
    // Rounded as a whole before splitting, so 119.6 s reads 02:00 and never 01:60.
    const double total = std::round(static_cast<double>(elapsed));
    // 125.4 s has been rounded to 125: floor(125 / 60) gives 2 minutes, 125 - 120 leaves 5
    // seconds, so the text is "02:05".
    const auto minutes = static_cast<long long>(std::floor(total / 60.0));
    const auto seconds = static_cast<long long>(total - static_cast<double>(minutes) * 60.0);
    return fmt::format("{:02}:{:02}", minutes, seconds);
}

std::string TilvoUtilities::FormatScore(std::int64_t score) { return engine::Culture::FormatGrouped(score); }

bool TilvoUtilities::CheckError(bool error, const std::string& body, const std::string& success, const std::string& failure) {
    if (!error) {
        const auto reply = engine::FromJson<ApiData::GenericResponse>(body);
        // A body that does not parse falls through to the failure path below, just like a reply
        // with its error set.
        if (reply && !reply.Value()->IsError()) {
            SaveManager::Current().ClearUserError();
            Log::InfoText(success);
            Log::InfoText(engine::ReplyForLog(body));
            return false;
        }
    }
    Log::ErrorText(failure);
    Log::InfoText(engine::ReplyForLog(body));
    return true;
}

bool TilvoUtilities::IsWellFormedCredential(std::string_view text) {
    if (text.empty() || text.size() > MAX_CREDENTIAL_LENGTH) return false;
    // Explicit ranges keep the test to ASCII whatever the locale.
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~';
    });
}

}  // namespace tilvo
