// Masks credential values (passwords, auth/access/identity tokens, authorization codes)
// before a text reaches a log. Every log line that could carry one goes through these.
#pragma once

#include <string>
#include <string_view>

namespace tilvo::engine {

inline constexpr std::string_view CredentialMask = "********";

bool IsCredentialKey(std::string_view key);                // "password", "authToken", "FBToken", "code", ...
std::string MaskSecret(std::string_view value);            // the mask, or "" for an empty value
std::string MaskCredentialsInJson(std::string_view json);  // also inside strings that hold JSON text
std::string MaskCredentialsInQuery(std::string_view query);  // "a=1&authToken=x" or a URL with '?'
std::string MaskCredentials(std::string_view text);        // JSON or query, whichever the text is

}  // namespace tilvo::engine
