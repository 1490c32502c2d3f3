/*
 * Serves the theme list, loose content files, and asset groups with their files. Each file route
 * first has the content folder turn the requested path into a file, and answers 404 when it gives
 * none. The group routes compare ETags before sending a body; Download sets a cache lifetime of an
 * hour instead.
 */
#include "server/handlers/ThemeHandler.h"

#include "server/FileReply.h"
#include "server/Reply.h"

namespace tilvo::server {

void ThemeHandler::List(const ServiceContext& ctx, const Request&, Response& res) {
    res.status = 200;
    res.set_content(ctx.Themes.ReplyText(), "application/json");
}

void ThemeHandler::Download(const ServiceContext& ctx, const Request& req, Response& res) {
    const std::string relative = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
    // A group's files by this path too only as its own route serves them: listed by a published
    // group's manifest.
    std::optional<std::filesystem::path> file;
    if (relative.rfind("groups/", 0) == 0) {
        // The 7 is the length of "groups/". For "groups/food/a/b.png" the slash is found at 11,
        // giving label "food" and file "a/b.png". "groups/food" has no second slash, so file stays
        // empty and the reply is 404.
        const std::size_t slash = relative.find('/', 7);
        if (slash != std::string::npos) file = ctx.Content.ResolveGroupFile(relative.substr(7, slash - 7), relative.substr(slash + 1));
    } else {
        file = ctx.Content.Resolve(relative);
    }
    if (!file) return Reply::Fail(res, "CONTENT-ENOTFOUND", "no such file", 404);
    if (!FileReply::Stream(res, *file, ContentFolder::MimeType(*file))) return Reply::Fail(res, "CONTENT-EREAD", "file cannot be read", 500);
    // Set only once streaming has been set up, so the error replies above do not carry this cache
    // lifetime.
    res.set_header("Cache-Control", "public, max-age=3600");
}

void ThemeHandler::Group(const ServiceContext& ctx, const Request& req, Response& res) {
    const std::string label = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
    const PublishedGroup* group = ctx.Content.Group(label);
    if (!group) return Reply::Fail(res, "GROUP-ENOTFOUND", "no asset group with that label", 404);
    if (FileReply::NotModified(req, res, group->ETag)) return;
    res.status = 200;
    res.set_content(group->Text, "application/json");
}

void ThemeHandler::GroupFile(const ServiceContext& ctx, const Request& req, Response& res) {
    const std::string label = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
    const std::string relative = req.matches.size() > 2 ? std::string(req.matches[2]) : std::string();
    const auto file = ctx.Content.ResolveGroupFile(label, relative);
    if (!file) return Reply::Fail(res, "CONTENT-ENOTFOUND", "no such file", 404);
    const auto etag = ctx.FileTags->Get(*file);
    if (!etag) return Reply::Fail(res, "CONTENT-EREAD", "file cannot be read", 500);
    // Must come before Stream: a match ends the request here without the file's contents being
    // sent.
    if (FileReply::NotModified(req, res, *etag)) return;
    if (!FileReply::Stream(res, *file, ContentFolder::MimeType(*file))) return Reply::Fail(res, "CONTENT-EREAD", "file cannot be read", 500);
}

}  // namespace tilvo::server
