/*
 * Serves the browser build: Redirect adds the missing slash, and File has WebBuildFolder choose
 * the file or a compressed sibling, then answers with a 304 or streams it.
 */
#include "server/handlers/PlayHandler.h"

#include "server/FileReply.h"
#include "server/Reply.h"

namespace tilvo::server {

void PlayHandler::Redirect(const ServiceContext& ctx, const Request& req, Response& res) {
    if (!ctx.Web.Served()) return Reply::Fail(res, "WEB-ENOTFOUND", "no browser build is served", 404);
    // The query survives the redirect: "/play?x=1" goes to "/play/?x=1".
    const size_t query = req.target.find('?');
    res.status = 301;
    res.set_header("Location", std::string(WebBuildFolder::MOUNT) + (query == std::string::npos ? "" : req.target.substr(query)));
}

void PlayHandler::File(const ServiceContext& ctx, const Request& req, Response& res) {
    if (!ctx.Web.Served()) return Reply::Fail(res, "WEB-ENOTFOUND", "no browser build is served", 404);
    // A route without a capture gives an empty path, which Find answers with the page.
    const std::string relative = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
    const auto file = ctx.Web.Find(relative, req.get_header_value("Accept-Encoding"));
    if (!file) return Reply::Fail(res, "WEB-ENOTFOUND", "no such file", 404);
    // Tagged by the path actually sent, so a compressed sibling is not taken for the plain file.
    const auto etag = ctx.FileTags->Get(file->Path);
    if (!etag) return Reply::Fail(res, "WEB-EREAD", "file cannot be read", 500);
    if (file->Varies) res.set_header("Vary", "Accept-Encoding");
    res.set_header("X-Content-Type-Options", "nosniff");
    if (FileReply::NotModified(req, res, *etag)) return;
    if (!FileReply::Stream(res, file->Path, file->Type)) return Reply::Fail(res, "WEB-EREAD", "file cannot be read", 500);
    // Set only once streaming is arranged; an error reply must not be labelled as compressed.
    if (!file->Encoding.empty()) res.set_header("Content-Encoding", file->Encoding);
}

}  // namespace tilvo::server
