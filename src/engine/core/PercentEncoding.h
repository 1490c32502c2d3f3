// Text into a URL: every byte but the unreserved ones (A–Z a–z 0–9 - . _ ~) percent-encoded,
// so names with spaces or letters beyond ASCII, and secrets, travel intact in paths and queries.
#pragma once

#include <string>
#include <string_view>

namespace tilvo::engine {

// `keepSlashes`: a path whose "/" separate its parts.
std::string PercentEncode(std::string_view text, bool keepSlashes = false);
// A query's key or value back into text: "%XX" to its byte and "+" to a space; a "%" without two
// hex digits after it stays as it is.
std::string PercentDecode(std::string_view text);

}  // namespace tilvo::engine
