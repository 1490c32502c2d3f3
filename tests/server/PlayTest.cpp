// The browser build at /play/ and cross-origin access: the real binary on loopback, serving a
// folder laid out as `make web` leaves build/web (a page, its script, WebAssembly and data, some
// of them with pre-compressed siblings).
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

using namespace tilvo::server::test;
namespace fs = std::filesystem;

namespace {

// Runs the server binary over a small folder of build files and checks what it answers on
// loopback: types, redirects, ETags, pre-compressed copies, path limits and cross-origin headers.
// SetUp writes the files into a temp folder that also holds the database and the log, so tests
// share no state on disk. A test starts a server with its own options, asks it through Get and
// compares the bodies with the bytes in Files(). Some tests change the folder while the server
// runs, so they also require that it notices the change without a restart.
class Play : public ::testing::Test {
protected:
    void SetUp() override {
        _web = _dir.Path() / "web";
        // Creates the web folder as well as assets inside it. Both must exist before the loop,
        // since an ofstream makes no folders and a failed open would pass unnoticed here.
        fs::create_directories(_web / "assets");
        // Streaming a std::string writes its full length, so the NUL bytes at the start of
        // tilvo.wasm reach the disk too.
        for (const auto& [path, bytes] : Files()) std::ofstream(_web / path, std::ios::binary) << bytes;
    }
    // The files of the build, by path, with bytes that tell each apart.
    static const std::map<std::string, std::string>& Files() {
        // The length 8 is given because that literal starts with a NUL and would otherwise make an
        // empty string; with the padding the file is 3008 bytes. The .gz and .br entries are plain
        // text, which is enough because Get leaves bodies undecoded.
        static const std::map<std::string, std::string> files{
            {"tilvo.html", "<!doctype html><title>Tilvo</title>"},
            {"tilvo.js", "var Module = {};"},
            {"tilvo.wasm", std::string("\0asm\1\0\0\0", 8) + std::string(3000, 'w')},
            {"tilvo.wasm.gz", "gzip bytes of tilvo.wasm"},
            {"tilvo.wasm.br", "brotli bytes of tilvo.wasm"},
            {"tilvo.data", std::string(2000, 'd')},
            {"tilvo.data.gz", "gzip bytes of tilvo.data"},
            {"assets/icon.png", "\x89PNG"},
        };
        return files;
    }
    std::unique_ptr<ServerProcess> Start(std::vector<std::string> args) {
        // The arguments came by value, so this extends a copy. Two servers started in one test
        // would get the same database file, so the first has to be gone before the second starts.
        args.insert(args.end(), {"--db", "sqlite:" + (_dir.Path() / "tilvo.db").string()});
        return std::make_unique<ServerProcess>(args, _dir.Path() / "server.log");
    }
    // What the server sends, as sent: no coding undone.
    static httplib::Result Get(const ServerProcess& server, const std::string& path, const httplib::Headers& headers = {}) {
        httplib::Client client("127.0.0.1", server.Port());
        // httplib would otherwise try to inflate a body marked gzip, and the bytes in Files() are
        // no gzip stream.
        client.set_decompress(false);
        return client.Get(path.c_str(), headers);
    }
    TempDir _dir;
    fs::path _web;
};

TEST_F(Play, TheBuildIsServedWithTheTypesABrowserRunsIt) {
    auto server = Start({"--web-root", _web.string()});
    struct Case {
        const char* path;
        const char* type;
        std::string body;
    };
    // The types matter to the browser: it compiles WebAssembly while streaming only when the type
    // is application/wasm, and nosniff stops it from guessing a better type for a script.
    const Case cases[] = {
        {"/play/", "text/html; charset=utf-8", Files().at("tilvo.html")},  // no index.html: the build's one page
        {"/play/tilvo.html", "text/html; charset=utf-8", Files().at("tilvo.html")},
        {"/play/tilvo.js", "text/javascript", Files().at("tilvo.js")},
        {"/play/tilvo.wasm", "application/wasm", Files().at("tilvo.wasm")},
        {"/play/tilvo.data", "application/octet-stream", Files().at("tilvo.data")},
        {"/play/assets/icon.png", "image/png", Files().at("assets/icon.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto res = Get(*server, c.path);
        // The result is empty when no answer came, and reading it would crash the test program, so
        // this has to be an ASSERT.
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), c.type);
        EXPECT_EQ(res->get_header_value("X-Content-Type-Options"), "nosniff");
        // The request names no coding, so the file itself must come even where a .gz or .br lies
        // beside it.
        EXPECT_FALSE(res->has_header("Content-Encoding"));
        EXPECT_EQ(res->body, c.body);
    }
    // Without the slash the page's relative URLs would miss the folder.
    const auto bare = Get(*server, "/play?from=qr");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->status, 301);
    // The query has to survive the redirect, or the page would lose what the link told it.
    EXPECT_EQ(bare->get_header_value("Location"), "/play/?from=qr");
    // An index.html is the page once there is one.
    std::ofstream(_web / "index.html") << "<!doctype html><title>Index</title>";
    // The server was started before index.html existed, so the choice of page has to be made at
    // the request and not at the start.
    EXPECT_EQ(Get(*server, "/play/")->body, "<!doctype html><title>Index</title>");
    EXPECT_EQ(Get(*server, "/play/nothing.js")->status, 404);
}

TEST_F(Play, AnUnchangedFileCostsA304AndAChangedOneIsSentAgain) {
    auto server = Start({"--web-root", _web.string()});
    const auto first = Get(*server, "/play/tilvo.wasm");
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    ASSERT_FALSE(etag.empty());
    // "no-cache" lets a browser keep the file but makes it ask again before each use, which is
    // what brings the If-None-Match requests below.
    EXPECT_EQ(first->get_header_value("Cache-Control"), "no-cache");
    // The same tag plain, marked weak, as the second of a list, and "*" for any version:
    // If-None-Match compares weakly, so the W/ prefix makes no difference.
    for (const std::string& condition : {etag, "W/" + etag, "\"other\", " + etag, std::string("*")}) {
        SCOPED_TRACE(condition);
        const auto again = Get(*server, "/play/tilvo.wasm", {{"If-None-Match", condition}});
        ASSERT_TRUE(again);
        EXPECT_EQ(again->status, 304);
        EXPECT_TRUE(again->body.empty());
        EXPECT_EQ(again->get_header_value("ETag"), etag);
    }
    // The stream is a temporary, closed at the end of this statement, so the new bytes are on disk
    // before the next request. The file shrinks from 3008 to 11 bytes.
    std::ofstream(_web / "tilvo.wasm", std::ios::binary | std::ios::trunc) << "a new build";
    const auto rebuilt = Get(*server, "/play/tilvo.wasm", {{"If-None-Match", etag}});
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->status, 200);
    EXPECT_EQ(rebuilt->body, "a new build");
    EXPECT_NE(rebuilt->get_header_value("ETag"), etag);
}

TEST_F(Play, APreCompressedSiblingIsSentToABrowserThatTakesItsCoding) {
    auto server = Start({"--web-root", _web.string()});
    struct Case {
        const char* path;
        const char* acceptEncoding;  // nullptr: no header
        const char* encoding;        // "": the file itself
        std::string body;
    };
    // A weight of 0 refuses a coding, names match in any case, and br wins over gzip where both
    // are welcome. So "br;q=0, GZIP" leaves gzip, and "*" gets br. The data file has no .br, so
    // "gzip, br" falls back to gzip, and the script has no sibling at all.
    const Case cases[] = {
        {"/play/tilvo.wasm", nullptr, "", Files().at("tilvo.wasm")},
        {"/play/tilvo.wasm", "gzip", "gzip", Files().at("tilvo.wasm.gz")},
        {"/play/tilvo.wasm", "gzip, deflate, br", "br", Files().at("tilvo.wasm.br")},
        {"/play/tilvo.wasm", "br;q=0, GZIP", "gzip", Files().at("tilvo.wasm.gz")},
        {"/play/tilvo.wasm", "gzip;q=0", "", Files().at("tilvo.wasm")},
        {"/play/tilvo.wasm", "*", "br", Files().at("tilvo.wasm.br")},
        {"/play/tilvo.wasm", "*;q=0, gzip;q=0.5", "gzip", Files().at("tilvo.wasm.gz")},
        {"/play/tilvo.wasm", "identity", "", Files().at("tilvo.wasm")},
        {"/play/tilvo.data", "gzip, br", "gzip", Files().at("tilvo.data.gz")},
        {"/play/tilvo.js", "gzip, br", "", Files().at("tilvo.js")},
    };
    std::map<std::string, std::string> tags;  // by body: each coding is its own representation
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " Accept-Encoding: " + (c.acceptEncoding ? c.acceptEncoding : "(none)"));
        httplib::Headers headers;
        if (c.acceptEncoding) headers.emplace("Accept-Encoding", c.acceptEncoding);
        const auto res = Get(*server, c.path, headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Encoding"), c.encoding);
        EXPECT_EQ(res->body, c.body);
        // The type is that of the file asked for, not of the compressed copy that was sent.
        EXPECT_EQ(res->get_header_value("Content-Type"), std::string(c.path).ends_with(".wasm") ? "application/wasm"
                                                          : std::string(c.path).ends_with(".js") ? "text/javascript"
                                                                                                  : "application/octet-stream");
        // Caches keep the codings apart where the build has siblings.
        EXPECT_EQ(res->get_header_value("Vary"), std::string(c.path).ends_with(".js") ? "" : "Accept-Encoding");
        // emplace keeps an entry that is there already, so a body seen before is compared with the
        // tag it had the first time. The gzip copy of tilvo.wasm comes up in three cases and must
        // carry one tag.
        const auto [tag, fresh] = tags.emplace(c.body, res->get_header_value("ETag"));
        EXPECT_EQ(tag->second, res->get_header_value("ETag"));
    }
    std::set<std::string> distinct;
    for (const auto& [body, tag] : tags) distinct.insert(tag);
    // Five different bodies were sent, so five tags are expected. With a shared one, a cache could
    // take a 304 for one coding as leave to reuse another.
    EXPECT_EQ(distinct.size(), tags.size()) << "two codings share an ETag";
    // A build shipped compressed only reaches the browsers that take it.
    fs::remove(_web / "tilvo.data");
    EXPECT_EQ(Get(*server, "/play/tilvo.data", {{"Accept-Encoding", "gzip"}})->body, Files().at("tilvo.data.gz"));
    EXPECT_EQ(Get(*server, "/play/tilvo.data")->status, 404);
}

TEST_F(Play, PathsCannotLeaveTheWebRoot) {
    // This lies beside the web root, inside the temp folder, so one step up from the root would
    // reach it.
    std::ofstream(_dir.Path() / "secret.txt") << "secret";
    fs::create_symlink(_dir.Path() / "secret.txt", _web / "link.js");
    fs::create_symlink(_dir.Path() / "secret.txt", _web / "escape.js.gz");  // a sibling that leaves
    fs::create_symlink(_dir.Path(), _web / "up");
    std::ofstream(_web / ".hidden") << "secret";
    auto server = Start({"--web-root", _web.string(), "--content", ContentDir()});
    // Besides the ways out of the root, the list has a hidden file and a bare folder, which are
    // inside it and still must answer 404.
    const char* hostile[] = {
        "/play/../secret.txt",       "/play/%2e%2e/secret.txt",  "/play/assets/%2e%2e/%2e%2e/secret.txt",
        "/play/link.js",             "/play/escape.js",          "/play/up/secret.txt",
        "/play//etc/passwd",         "/play/%2Fetc%2Fpasswd",    "/play/.hidden",
        "/play/assets",              "/play/assets/",            "/play/tilvo.wasm/../../secret.txt",
    };
    for (const char* path : hostile) {
        SCOPED_TRACE(path);
        // Accepting gzip is needed for escape.js: only its .gz link exists, and it would not be
        // looked at otherwise.
        const auto res = Get(*server, path, {{"Accept-Encoding", "gzip"}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
        EXPECT_EQ(res->body.find("secret"), std::string::npos);
    }
}

TEST_F(Play, NothingIsServedAtPlayWithoutAWebRootAndABadOneStopsTheStart) {
    auto server = Start({});
    for (const char* path : {"/play", "/play/", "/play/tilvo.wasm"}) {
        SCOPED_TRACE(path);
        const auto res = Get(*server, path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
        EXPECT_NE(res->body.find("WEB-ENOTFOUND"), std::string::npos);
    }
    // The running server keeps tilvo.db, so the refused one gets a database name of its own. A
    // missing folder gives status 1; the malformed origins in the next test give 2.
    EXPECT_EQ(ServerProcess::RefusedStart({"--web-root", (_dir.Path() / "missing").string(), "--db", "sqlite:" + (_dir.Path() / "t.db").string()},
                                          _dir.Path() / "refused.log"),
              1);
}

TEST_F(Play, CrossOriginAccessIsOffUnlessOneOriginIsSet) {
    const std::string origin = "https://play.example.com";
    const httplib::Headers fromOrigin{{"Origin", origin}};
    // Asks what a browser asks before it posts JSON to another origin: may this origin send a POST
    // with a content-type header?
    auto preflight = [&](const ServerProcess& server, const std::string& from) {
        httplib::Client client("127.0.0.1", server.Port());
        return client.Options("/signup", {{"Origin", from}, {"Access-Control-Request-Method", "POST"},
                                          {"Access-Control-Request-Headers", "content-type"}});
    };
    {
        // The block ends this server before the next one opens the same database.
        auto off = Start({"--web-root", _web.string()});
        const auto get = Get(*off, "/health", fromOrigin);
        ASSERT_TRUE(get);
        EXPECT_FALSE(get->has_header("Access-Control-Allow-Origin"));
        // With the option off no answer depends on the Origin header, so caches need no hint about
        // it.
        EXPECT_FALSE(get->has_header("Vary"));
        const auto asked = preflight(*off, origin);
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->status, 404);
        EXPECT_FALSE(asked->has_header("Access-Control-Allow-Origin"));
    }
    // Scheme and host are given in mixed case on purpose: the answers below must carry the
    // lower-case form, which is what a browser sends and compares.
    auto on = Start({"--web-root", _web.string(), "--cors-origin", "HTTPS://Play.Example.com"});
    struct Case {
        const char* what;
        std::string path;
        httplib::Headers headers;
        const char* allowed;  // Access-Control-Allow-Origin, "" for none
    };
    // An origin is scheme, host and port together, so the same host on port 8443 is a stranger.
    // The failure case matters because without the header the page could not read the error.
    const Case cases[] = {
        {"an API call from the origin", "/health", fromOrigin, "https://play.example.com"},
        {"a file from the origin", "/play/tilvo.js", fromOrigin, "https://play.example.com"},
        {"a failure from the origin", "/nowhere", fromOrigin, "https://play.example.com"},
        {"another origin", "/health", {{"Origin", "https://other.example.com"}}, ""},
        {"the origin on another port", "/health", {{"Origin", "https://play.example.com:8443"}}, ""},
        {"no origin (the same origin)", "/health", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto res = Get(*on, c.path, c.headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->get_header_value("Access-Control-Allow-Origin"), c.allowed);
        // Vary is expected even where access is not granted: a cache could otherwise hand an
        // answer without the header to the allowed origin.
        EXPECT_NE(res->get_header_value("Vary").find("Origin"), std::string::npos);
    }
    const auto asked = preflight(*on, origin);
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->status, 204);
    EXPECT_EQ(asked->get_header_value("Access-Control-Allow-Origin"), origin);
    EXPECT_EQ(asked->get_header_value("Access-Control-Allow-Methods"), "GET, HEAD, POST");
    EXPECT_EQ(asked->get_header_value("Access-Control-Allow-Headers"), "content-type");
    const auto stranger = preflight(*on, "https://other.example.com");
    ASSERT_TRUE(stranger);
    EXPECT_EQ(stranger->status, 403);
    EXPECT_FALSE(stranger->has_header("Access-Control-Allow-Origin"));
    // One origin, as a browser sends it: nothing wider, nothing it never sends.
    for (const char* bad : {"*", "https://play.example.com/", "https://play.example.com/game", "play.example.com", "ftp://play.example.com",
                            "https://user@play.example.com"}) {
        SCOPED_TRACE(bad);
        // Status 2 for a malformed value, before there is a server to ask.
        EXPECT_EQ(ServerProcess::RefusedStart({"--cors-origin", bad, "--db", "sqlite:" + (_dir.Path() / "t.db").string()}, _dir.Path() / "refused.log"), 2);
    }
}

}  // namespace
