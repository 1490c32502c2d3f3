#include "server/handlers/ThemeHandler.h"

#include "server/Reply.h"

#include <fstream>
#include <iterator>

namespace tilvo::server {

void ThemeHandler::List(const ServiceContext& ctx, const httplib::Request&, httplib::Response& res) {
    res.status = 200;
    res.set_content(ctx.Themes.ReplyText(), "application/json");
}

void ThemeHandler::Download(const ServiceContext& ctx, const httplib::Request& req, httplib::Response& res) {
    const std::string relative = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
    const auto file = ctx.Content.Resolve(relative);
    if (!file) return Reply::Fail(res, "CONTENT-ENOTFOUND", "no such file", 404);
    std::ifstream in(*file, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) return Reply::Fail(res, "CONTENT-EREAD", "file cannot be read", 500);
    res.status = 200;
    res.set_header("Cache-Control", "public, max-age=3600");
    res.set_content(std::move(data), ContentFolder::MimeType(*file).c_str());
}

void ThemeHandler::Group(const ServiceContext& ctx, const httplib::Request& req, httplib::Response& res) {
    const std::string label = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
    const auto files = ctx.Content.GroupFiles(label);
    if (files.empty()) return Reply::Fail(res, "GROUP-ENOTFOUND", "no asset group with that label", 404);
    Json reply = Reply::Success();
    reply["label"] = label;
    reply["files"] = Json::array();
    for (const auto& file : files) reply["files"].push_back(ctx.Config.EffectivePublicUrl() + std::string(ContentFolder::MOUNT) + file);
    Reply::Send(res, reply);
}

}  // namespace tilvo::server
