// A file of the content folder as a reply that the transport streams from disk in chunks, so a
// download costs one chunk of memory however large the file or however many ask for it.
#pragma once

#include "server/Request.h"
#include "server/Response.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tilvo::server {

class FileReply {
public:
    // Status 200 with the file as the body, read while it is sent; false when it cannot be opened.
    static bool Stream(Response& res, const std::filesystem::path& file, const std::string& mimeType);
    // The quoted SHA-256 of the file's bytes (as ContentFolder::ETagOf gives for them), read in chunks.
    static std::optional<std::string> ETagOf(const std::filesystem::path& file);
    // Sets the ETag (and no-cache, so it is always asked again); true, with status 304, when the
    // request's If-None-Match matches it.
    static bool NotModified(const Request& req, Response& res, const std::string& etag);
};

}  // namespace tilvo::server
