// The browser build of the game (its page, script, WebAssembly and data files), served read-only
// at /play/. Paths are confined to the folder as the content folder's are (ContentFolder). A file
// built with pre-compressed siblings ("x.wasm.br", "x.wasm.gz") is sent as one of them to a client
// whose Accept-Encoding takes its coding.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tilvo::server {

class WebBuildFolder {
public:
    static constexpr std::string_view MOUNT = "/play/";

    struct File {
        std::filesystem::path Path;  // what is sent: the file or a compressed sibling of it
        std::string Type;            // of the file asked for, whichever is sent
        std::string Encoding;        // "br", "gzip", or empty for the file itself
        bool Varies = false;         // it has a sibling: what is sent depends on Accept-Encoding
    };

    WebBuildFolder() = default;  // none: nothing is served
    explicit WebBuildFolder(const std::filesystem::path& root);  // throws std::runtime_error when it is no folder

    bool Served() const { return !_root.empty(); }
    // The folder's page for "" (index.html, else its one .html file), else the file at `relative`.
    std::optional<File> Find(std::string_view relative, std::string_view acceptEncoding) const;
    std::optional<std::string> Page() const;  // the page's file name, looked for on each call

    static std::string MimeType(const std::filesystem::path& file);
    // Whether an Accept-Encoding header takes `coding`: named with a q above 0, or "*" when not named.
    static bool Accepts(std::string_view acceptEncoding, std::string_view coding);

private:
    std::filesystem::path _root;  // canonical
};

}  // namespace tilvo::server
