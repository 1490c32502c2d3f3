/*
 * Picks the file of a web build that answers a request path, with its MIME type and content
 * coding. Find resolves the path inside the root, falling back to Page when it is empty, then
 * looks for precompressed siblings and asks Accepts whether the client takes them. Accepts splits
 * the Accept-Encoding header and has Weight read each entry's q value. Nothing about the files is
 * remembered between calls; only the root, fixed by the constructor, is kept.
 */
#include "server/WebBuildFolder.h"

#include "server/ContentFolder.h"

#include <boost/beast/core/string.hpp>

#include <algorithm>
#include <charconv>
#include <map>
#include <stdexcept>
#include <vector>

namespace tilvo::server {

namespace fs = std::filesystem;

namespace {
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A coding's weight from its parameters ("q=0.5"); 1 without one, 0 when it cannot be read.
double Weight(std::string_view parameters) {
    double weight = 1;
    while (!parameters.empty()) {
        const size_t semicolon = parameters.find(';');
        const std::string_view parameter = Trim(parameters.substr(0, semicolon));
        parameters = semicolon == std::string_view::npos ? std::string_view() : parameters.substr(semicolon + 1);
        // Other parameters are skipped. The length is checked first because both characters are
        // read by index.
        if (parameter.size() < 2 || (parameter[0] != 'q' && parameter[0] != 'Q') || parameter[1] != '=') continue;
        const std::string_view value = Trim(parameter.substr(2));
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), weight);
        // The whole value must be a number: "0.5" passes, while "0.5x" or an empty value gives 0
        // and so refuses the coding.
        if (ec != std::errc() || end != value.data() + value.size()) return 0;
    }
    return weight;
}
}  // namespace

WebBuildFolder::WebBuildFolder(const fs::path& root) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) throw std::runtime_error("web root " + root.string() + " is not a folder");
    // The canonical path is absolute with links resolved, so a later change of the working
    // directory does not move the root.
    _root = fs::canonical(fs::absolute(root), ec);
    if (ec) throw std::runtime_error("web root " + root.string() + " cannot be read: " + ec.message());
}

// Looked for on each request, so a build made while the server runs is served as it is now.
std::optional<std::string> WebBuildFolder::Page() const {
    if (ContentFolder::ResolveInside(_root, "index.html")) return "index.html";
    std::vector<std::string> pages;
    std::error_code ec;
    // Reached only without a usable index.html. An unreadable folder gives an empty iteration and
    // so no page.
    for (const auto& entry : fs::directory_iterator(_root, ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".html" && ContentFolder::ResolveInside(_root, name)) pages.push_back(name);
    }
    if (pages.empty()) return std::nullopt;
    // Directory order is unspecified; taking the smallest name makes the choice the same each
    // time, a.html before game.html.
    return *std::min_element(pages.begin(), pages.end());
}

std::optional<WebBuildFolder::File> WebBuildFolder::Find(std::string_view relative, std::string_view acceptEncoding) const {
    if (!Served()) return std::nullopt;
    std::string path(relative);
    if (path.empty()) {
        const auto page = Page();
        if (!page) return std::nullopt;
        path = *page;
    }
    const auto plain = ContentFolder::ResolveInside(_root, path);
    // The type comes from the requested name, not from the sibling that may be sent, so app.wasm
    // served from app.wasm.br is still application/wasm. The path stays empty when there is no
    // plain file.
    File file{plain.value_or(fs::path()), MimeType(path), "", false};
    // Brotli first: it makes the smaller file of the two.
    static const std::pair<const char*, const char*> SIBLINGS[] = {{"br", ".br"}, {"gzip", ".gz"}};
    for (const auto& [coding, suffix] : SIBLINGS) {
        const auto sibling = ContentFolder::ResolveInside(_root, path + suffix);
        if (!sibling) continue;
        // Set as soon as a sibling exists, even if the client refuses it, because the answer for
        // this path then depends on the request's Accept-Encoding.
        file.Varies = true;
        // The first accepted coding wins, so the order of SIBLINGS decides and not the client's
        // weights: "gzip, br;q=0.1" still gets the .br file if there is one.
        if (file.Encoding.empty() && Accepts(acceptEncoding, coding)) {
            file.Path = *sibling;
            file.Encoding = coding;
        }
    }
    if (file.Path.empty()) return std::nullopt;  // only siblings, in codings the client does not take
    return file;
}

std::string WebBuildFolder::MimeType(const fs::path& file) {
    static const std::map<std::string, std::string> TYPES{
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript"},
        {".mjs", "text/javascript"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".json", "application/json"},
        {".css", "text/css"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".webmanifest", "application/manifest+json"},
        {".txt", "text/plain; charset=utf-8"},
        {".gz", "application/gzip"},
        {".br", "application/octet-stream"},
    };
    // Only the last extension counts and case matters: "game.data.gz" is looked up as ".gz", and
    // ".HTML" gets the default type.
    const auto it = TYPES.find(file.extension().string());
    return it == TYPES.end() ? "application/octet-stream" : it->second;
}

bool WebBuildFolder::Accepts(std::string_view acceptEncoding, std::string_view coding) {
    // Kept apart because an entry naming the coding overrides "*" wherever it stands in the
    // header.
    std::optional<double> named, any;
    while (!acceptEncoding.empty()) {
        const size_t comma = acceptEncoding.find(',');
        const std::string_view item = acceptEncoding.substr(0, comma);
        acceptEncoding = comma == std::string_view::npos ? std::string_view() : acceptEncoding.substr(comma + 1);
        const size_t semicolon = item.find(';');
        const std::string_view name = Trim(item.substr(0, semicolon));
        const double weight = Weight(semicolon == std::string_view::npos ? std::string_view() : item.substr(semicolon + 1));
        if (boost::beast::iequals(name, coding)) named = weight;
        else if (name == "*") any = weight;
    }
    // With "gzip;q=0, *;q=0.5" gzip is refused by its own entry and br is accepted through "*". An
    // empty header accepts neither, which leaves the plain file.
    return named ? *named > 0 : any.value_or(0) > 0;
}

}  // namespace tilvo::server
