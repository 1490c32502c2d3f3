// Masks credential values (passwords, auth/access/identity tokens, authorization codes)
// before a text reaches a log. Every log line that could carry one goes through these.
// A local id proves the account at sign-up, so it is masked too, keeping its first characters
// so that lines of one device can still be told apart.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tilvo::engine {

inline constexpr std::string_view CredentialMask = "********";

bool IsCredentialKey(std::string_view key);                // "password", "authToken", "FBToken", "code", ...
std::string MaskSecret(std::string_view value);            // the mask, or "" for an empty value
bool IsLocalIdKey(std::string_view key);                   // "localId", "remoteId", "User" (an event's account)
std::string MaskLocalId(std::string_view id);              // "abcd********"; the whole mask for a short id
std::string MaskCredentialsInJson(std::string_view json);  // also inside strings that hold JSON text; above MaxMaskedReplyBytes: the mask
std::string MaskCredentialsInQuery(std::string_view query);  // "a=1&authToken=x" or a URL with '?'
std::string MaskCredentials(std::string_view text);        // JSON or query, whichever the text is

// A reply body (or any outside text) made fit for one log line: credentials masked, control bytes
// written as \xNN, and at most MaxLoggedReplyBytes of it followed by "... (N bytes)". JSON larger
// than MaxMaskedReplyBytes, a reply or a body the game sends, is not walked for its credentials
// (that alone would cost the frame tens of milliseconds for what a line shows): the mask stands
// for all of it.
inline constexpr std::size_t MaxLoggedReplyBytes = 2000;
inline constexpr std::size_t MaxMaskedReplyBytes = 16u << 10;
std::string ReplyForLog(std::string_view reply);
// A URL from outside made fit for one log line: a user and password before the host
// ("https://user:pw@host/") and credential values in its query masked, then as ReplyForLog.
std::string UrlForLog(std::string_view url);

}  // namespace tilvo::engine
