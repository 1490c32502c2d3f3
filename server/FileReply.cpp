/*
 * Sends a file as a reply body and handles the ETag that lets a client skip the download. Stream
 * only opens and measures the file; the bytes are read later, whenever the transport calls the
 * provider. ETagOf reads the whole file, so it costs far more than NotModified, which just
 * compares a tag it is given.
 */
#include "server/FileReply.h"

#include "server/IfNoneMatch.h"

#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <string_view>
#include <vector>

namespace tilvo::server {

namespace {
constexpr size_t READ_CHUNK = 64 * 1024;

}  // namespace

bool FileReply::Stream(Response& res, const std::filesystem::path& file, const std::string& mimeType) {
    // Shared with the provider below, which keeps the file open after this function has returned.
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    if (!*in) return false;
    in->seekg(0, std::ios::end);
    const std::streamoff size = in->tellg();
    if (size < 0) return false;
    res.status = 200;
    if (size == 0) {
        res.set_content(std::string(), mimeType);
        return true;
    }
    res.set_content_provider(static_cast<size_t>(size), mimeType, [in](size_t offset, size_t length, DataSink& sink) {
        // May give less than was asked; the session moves its offset on by what was written and
        // calls again.
        std::vector<char> buffer(std::min(length, READ_CHUNK));
        // A read that hit the end leaves the stream failed, and the next seek and read would fail
        // with it. Seeking each time also lets a range start anywhere.
        in->clear();
        in->seekg(static_cast<std::streamoff>(offset));
        in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::streamsize got = in->gcount();
        if (got <= 0) return false;  // shorter than when the reply began
        return sink.write(buffer.data(), static_cast<size_t>(got));
    });
    return true;
}

bool FileReply::NotModified(const Request& req, Response& res, const std::string& etag) {
    // Both headers are set before the comparison, so a 304 carries them as a full reply does.
    res.set_header("ETag", etag);
    res.set_header("Cache-Control", "no-cache");  // always asked again; the ETag makes that cheap
    if (!req.has_header("If-None-Match") || !IfNoneMatch::Matches(req.get_header_value("If-None-Match"), etag)) return false;
    res.status = 304;
    return true;
}

std::optional<std::string> FileReply::ETagOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) return std::nullopt;
    std::vector<char> buffer(READ_CHUNK);
    // The last read usually falls short and ends the loop, but its bytes still count: 150000 bytes
    // are hashed as 65536, 65536 and 18928.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0 && EVP_DigestUpdate(context.get(), buffer.data(), static_cast<size_t>(in.gcount())) != 1) return std::nullopt;
    }
    // Stopping anywhere but at the end means a read error, and a tag of half a file would be
    // wrong.
    if (!in.eof()) return std::nullopt;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &length) != 1) return std::nullopt;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string tag = "\"";
    for (unsigned int i = 0; i < length; ++i) {
        tag.push_back(HEX[digest[i] >> 4]);
        tag.push_back(HEX[digest[i] & 0xF]);
    }
    return tag + "\"";
}

}  // namespace tilvo::server
