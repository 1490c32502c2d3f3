// Downloadable theme groups: the asset loader against the real tilvo-server (first start online,
// second start offline from the cache, a tampered group), and against a hostile host.
#include "LoopbackServer.h"
#include "ServerProcess.h"

#include "app/Screenshot.h"
#include "app/TestTheme.h"
#include "engine/core/Log.h"
#include "engine/core/Services.h"
#include "engine/net/WebRequests.h"
#include "engine/scene/HeadlessPlayer.h"
#include "engine/serialization/Sha256.h"
#include "engine/services/AssetLoader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tilvo;
using engine::AssetLoader;
using engine::LogCapture;
using server::test::ServerProcess;
using server::test::TempDir;

namespace {

// One start of the app's loader: the scene's frames with the web requests polled, until every group is in.
class Start {
public:
    Start(const std::string& host, const std::filesystem::path& cache, engine::AssetDownloadLimits limits = {}, engine::WebRequestSettings settings = {})
        : player(0.05f), web(std::move(settings)) {
        player.GetScene().AddFrameHook(engine::FramePhase::BeforeUpdate, [this] { web.Poll(); });
        engine::Services::Set<engine::WebRequests>(&web);
        loader = std::make_unique<AssetLoader>(player.GetScene(),
                                               engine::AssetLoaderSettings{server::test::ContentDir() + "/groups/..", host, cache, limits});
    }
    ~Start() {
        loader.reset();
        engine::Services::Clear<engine::WebRequests>(&web);
    }
    // The ids of the themes delivered; `pictures` gets a digest of each of their pictures,
    // `reports` what was reported of the load, `events` assets ("asset") and reports in turn.
    std::vector<std::string> Load(const std::string& label) {
        std::vector<std::string> ids;
        const auto main = std::this_thread::get_id();
        loader->LoadLabel(
            label,
            [&](engine::LoadedAsset& asset) {
                EXPECT_FALSE(asset.Pictures.empty());
                EXPECT_EQ(std::this_thread::get_id(), main);
                ids.push_back(asset.Manifest.value("themeId", ""));
                events.push_back("asset");
                for (const engine::EncodedPicture& encoded : asset.Pictures) {
                    const engine::Image picture = encoded.Decode();
                    EXPECT_EQ(picture.Width, encoded.Width);
                    pictures.push_back(engine::Sha256::Hex(std::string_view(reinterpret_cast<const char*>(picture.Rgba.data()), picture.Rgba.size())));
                }
            },
            [&, main](const engine::GroupProgress& progress) {
                EXPECT_EQ(std::this_thread::get_id(), main);
                reports.push_back(progress);
                events.push_back("report");
            });
        for (int i = 0; i < 20000 && loader->Busy(); ++i) {
            player.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_FALSE(loader->Busy());
        return ids;
    }

    engine::HeadlessPlayer player;
    engine::WebRequests web;
    std::vector<std::string> pictures;
    std::vector<engine::GroupProgress> reports;
    std::vector<std::string> events;
    std::unique_ptr<AssetLoader> loader;
};

// Only the beginning of a line has to match, which lets a test count messages whose tail varies,
// such as the details after "downloaded: ".
int LinesStartingWith(const LogCapture& log, const std::string& start) {
    int n = 0;
    for (const std::string& line : log.Texts()) n += line.starts_with(start) ? 1 : 0;
    return n;
}

std::string ReadAll(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as they are on disk, which the digests and sizes need. A file
    // that cannot be opened gives an empty string, not an error.
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// What the content tool does after a change: the group's manifest.json lists its files as they are now.
void Republish(const std::filesystem::path& group) {
    // The ordered JSON type keeps the keys in the order of the file, so a rewrite changes only the
    // values set here.
    auto manifest = nlohmann::ordered_json::parse(ReadAll(group / "manifest.json"));
    // Only files that the manifest already lists are refreshed, by their path relative to the
    // group folder. A file newly added to the folder would not get an entry.
    for (auto& file : manifest["files"]) {
        const std::string bytes = ReadAll(group / file["path"].get<std::string>());
        file["size"] = bytes.size();
        file["sha256"] = engine::Sha256::Hex(bytes);
    }
    std::ofstream(group / "manifest.json", std::ios::binary | std::ios::trunc) << manifest.dump(2) << "\n";
}

}  // namespace

class GroupDownload : public ::testing::Test {
protected:
    void SetUp() override {
        content = dir.Path() / "content";
        // The tests rewrite pictures and manifests, so the server is given a private copy of the
        // content and the original stays unchanged for the other tests.
        std::filesystem::copy(server::test::ContentDir(), content, std::filesystem::copy_options::recursive);
        cache = dir.Path() / "cache";
    }
    // Calls share one database, one content folder and one log file below dir, so a test can stop
    // a server, change the content and start another on the same state. The server runs until the
    // returned pointer is released.
    std::unique_ptr<ServerProcess> Serve() {
        return std::make_unique<ServerProcess>(
            std::vector<std::string>{"--db", "sqlite:" + (dir.Path() / "tilvo.db").string(), "--content", content.string()},
            dir.Path() / "server.log");
    }
    static std::string Host(const ServerProcess& s) { return "http://127.0.0.1:" + std::to_string(s.Port()); }

    TempDir dir;
    std::filesystem::path content, cache;
};

TEST_F(GroupDownload, FirstStartDownloadsTheGroupAndLaterStartsAskOnceAndPlayItOfflineFromTheCache) {
    // Filled by the first start and then the yardstick for the other two: the same theme ids in
    // the same order have to come out of the cache.
    std::vector<std::string> online;
    {
        auto server = Serve();
        LogCapture log;
        Start first(Host(*server), cache);
        online = first.Load("extra");
        ASSERT_FALSE(online.empty());
        EXPECT_EQ(LinesStartingWith(log, "ASSETS Group extra downloaded: "), 1);
        // This record is what later starts rely on; the tampering test compares it byte by byte to
        // show that a refused version did not replace it.
        EXPECT_TRUE(std::filesystem::exists(cache / "extra" / "group.json"));

        LogCapture again;
        Start second(Host(*server), cache);
        EXPECT_EQ(second.Load("extra"), online);  // unchanged: one 304 and the cached copy
        EXPECT_EQ(LinesStartingWith(again, "ASSETS Group extra downloaded: "), 0);
    }
    LogCapture offline;
    // The server has ended with the block above, and port 1 on loopback normally has no listener,
    // so the connection fails quickly. The same themes must then come from the cache, with one
    // line saying that the download did not take place.
    Start third("http://127.0.0.1:1", cache);  // the host is gone
    EXPECT_EQ(third.Load("extra"), online);
    EXPECT_EQ(LinesStartingWith(offline, "ASSETS Group extra not downloaded ("), 1);
}

// Where a load stands reaches the caller on the main thread: the download's bytes up to the
// manifest's total, then the reading of the files, then its end after the last asset; a load
// that brings nothing ends failed, saying whether the host was out of reach.
TEST_F(GroupDownload, ALoadReportsHowFarItHasComeAndHowItEnded) {
    using Stages = engine::GroupProgress::Stages;
    std::size_t total = 0;
    const auto manifest = nlohmann::json::parse(ReadAll(content / "groups" / "extra" / "manifest.json"));
    for (const auto& file : manifest["files"]) total += file["size"].get<std::size_t>();
    auto server = Serve();
    {
        Start first(Host(*server), cache);
        ASSERT_EQ(first.Load("extra").size(), 3u);
        const auto& reports = first.reports;
        ASSERT_GE(reports.size(), 4u);
        EXPECT_EQ(reports.front().Stage, Stages::Downloading);
        EXPECT_EQ(reports.front().BytesTotal, 0u);  // before the manifest
        std::set<std::size_t> steps;
        std::size_t done = 0;
        std::size_t i = 1;
        for (; i < reports.size() && reports[i].Stage == Stages::Downloading; ++i) {
            EXPECT_EQ(reports[i].BytesTotal, total);
            EXPECT_GE(reports[i].BytesDone, done);
            done = reports[i].BytesDone;
            steps.insert(done);
        }
        EXPECT_GE(steps.size(), 3u) << "the download is reported as it goes, not only at its end";
        ASSERT_EQ(reports.size(), i + 2);
        EXPECT_EQ(reports[i].Stage, Stages::Loading);  // every byte is in
        EXPECT_EQ(reports[i].BytesDone, total);
        EXPECT_FLOAT_EQ(reports[i].Fraction(), 1.0f);
        EXPECT_EQ(reports.back().Stage, Stages::Done);
        EXPECT_EQ(reports.back().Assets, 3);
        EXPECT_EQ(reports.back().Label, "extra");
        EXPECT_EQ(first.events.back(), "report");
        EXPECT_EQ(std::count(first.events.end() - 4, first.events.end(), std::string("asset")), 3);  // the end comes after them
        EXPECT_FALSE(first.loader->Loading("extra"));
    }
    struct Case {
        const char* what;
        bool online;
        bool cached;
        const char* label;
        Stages end;
        bool unreachable;
    };
    const Case cases[] = {
        {"unchanged, from the cache", true, true, "extra", Stages::Done, false},
        {"offline, from the cache", false, true, "extra", Stages::Done, true},
        {"offline, nothing cached", false, false, "extra", Stages::Failed, true},
        {"a group the host has not got", true, true, "nowhere", Stages::Failed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start again(c.online ? Host(*server) : "http://127.0.0.1:1", c.cached ? cache : dir.Path() / "empty-cache");
        again.Load(c.label);
        ASSERT_FALSE(again.reports.empty());
        const engine::GroupProgress& last = again.reports.back();
        EXPECT_EQ(last.Stage, c.end);
        EXPECT_EQ(last.Unreachable, c.unreachable);
        EXPECT_EQ(last.Assets, c.end == Stages::Done ? 3 : 0);
        for (const engine::GroupProgress& report : again.reports) EXPECT_LE(report.BytesDone, report.BytesTotal);
        EXPECT_EQ(std::count_if(again.reports.begin(), again.reports.end(),
                                [](const engine::GroupProgress& r) { return r.Stage == Stages::Done || r.Stage == Stages::Failed; }),
                  1);
    }
}

TEST_F(GroupDownload, ATamperedGroupIsRefusedAndTheCachedCopyStaysInUse) {
    std::vector<std::string> cached;
    {
        auto server = Serve();
        Start first(Host(*server), cache);
        cached = first.Load("extra");
        ASSERT_FALSE(cached.empty());
    }
    // Kept as text before anything changes, for the comparison at the end.
    const std::string record = ReadAll(cache / "extra" / "group.json");
    // The group changes (a new manifest is published), then one of its files is altered behind it.
    std::vector<std::filesystem::path> pictures;
    // The iteration order of a directory is unspecified, so the test does not depend on which
    // pictures it gets, only on there being two of them.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(content / "groups" / "extra"))
        if (entry.path().extension() == ".png") pictures.push_back(entry.path());
    ASSERT_GE(pictures.size(), 2u);
    // One picture takes the content of another, which makes a valid new version of the group.
    // Without a changed manifest the loader would be told that its cached copy is current and
    // would not fetch the file at all.
    std::filesystem::copy_file(pictures[1], pictures[0], std::filesystem::copy_options::overwrite_existing);
    Republish(content / "groups" / "extra");
    auto server = Serve();
    {
        // Opening for both input and output keeps the existing content, where output alone would
        // truncate it. The eight bytes land at offsets 40 to 47, so the size still agrees with the
        // manifest and only the digest can reveal the change. This has to come after Republish,
        // which would otherwise list the digest of the altered bytes.
        std::fstream file(pictures[0], std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(40);
        file << "tampered";  // same size, other bytes
    }

    LogCapture log;
    Start second(Host(*server), cache);
    EXPECT_EQ(second.Load("extra"), cached);
    EXPECT_EQ(LinesStartingWith(log, "ASSETS Refused group extra: digest mismatch for "), 1);
    EXPECT_EQ(ReadAll(cache / "extra" / "group.json"), record);  // the cache is as it was
}

namespace {

std::string PngBytes(int index, int side) {
    // SavePng writes to a file, so the picture takes a detour through the temporary folder. The
    // process id in the name keeps test processes that run side by side from using the same file.
    const auto file = std::filesystem::temp_directory_path() / ("tilvo-png-" + std::to_string(::getpid()) + ".png");
    std::string why;
    EXPECT_TRUE(SavePng(GenerateTestPicture(index, side), file.string(), why)) << why;
    std::string bytes = ReadAll(file);
    std::filesystem::remove(file);
    return bytes;
}

// A download host that serves one group, "extra", as the test makes it: the files, the manifest
// published for them (which the test may then break) and misbehaviour per file.
class HostileHost {
public:
    HostileHost() {
        server.Routes().Get("/groups/([^/]+)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++manifestRequests;
            lastIfNoneMatch = req.get_header_value("If-None-Match");
            if (!manifestRedirect.empty()) return res.set_redirect(manifestRedirect);
            const std::string etag = "\"" + engine::Sha256::Hex(manifest) + "\"";
            res.set_header("ETag", etag);
            if (req.matches[1] != "extra") {
                res.status = 404;
            } else if (lastIfNoneMatch == etag) {
                res.status = 304;
            } else {
                res.set_content(manifest, "application/json");
            }
        });
        server.Routes().Get("/groups/extra/(.+)", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex);
            const std::string path = req.matches[1];
            ++fileRequests;
            if (redirects.contains(path)) return res.set_redirect(redirects[path]);
            if (!files.contains(path)) {
                res.status = 404;
                return;
            }
            if (trickles.contains(path)) {
                lock.unlock();
                res.set_chunked_content_provider("image/png", [this](std::size_t, httplib::DataSink& sink) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // ten bytes a second: never a stall
                    return !server.Released() && sink.write("x", 1);
                });
                return;
            }
            if (stalls.contains(path)) {
                lock.unlock();
                res.set_chunked_content_provider("image/png", [this](std::size_t, httplib::DataSink&) {
                    server.WaitForRelease();  // the headers, then nothing while the test runs
                    return false;
                });
                return;
            }
            res.set_content(files[path], "image/png");
        });
        server.Start();
        // The group as the content tool writes it: one theme of two pictures and a thumbnail.
        files["index.json"] = R"({"label": "extra", "assets": ["kiwi"]})";
        files["kiwi/theme.json"] =
            R"({"themeId": "tilvo.theme.kiwi", "name": "kiwi", "description": "d", "pictures": ["00.png", "01.png"], "thumbnail": "thumbnail.png"})";
        files["kiwi/00.png"] = PngBytes(0, 8);
        files["kiwi/01.png"] = PngBytes(1, 8);
        files["kiwi/thumbnail.png"] = PngBytes(2, 8);
        Publish();
    }

    // The manifest for the files as they are now, in the content tool's format.
    void Publish(const std::function<void(nlohmann::ordered_json&)>& edit = {}) {
        nlohmann::ordered_json doc{{"label", "extra"}, {"themes", nlohmann::ordered_json::array()}, {"files", nlohmann::ordered_json::array()}};
        nlohmann::ordered_json theme{{"themeId", "tilvo.theme.kiwi"}, {"asset", "kiwi"}, {"pictureCount", 2}, {"files", nlohmann::ordered_json::array()}};
        for (const auto& [path, bytes] : files) {
            doc["files"].push_back({{"path", path}, {"size", bytes.size()}, {"sha256", engine::Sha256::Hex(bytes)}});
            // Files outside the theme's folder, such as index.json or "../outside.png", appear in
            // the group's list but not in the theme's.
            if (path.starts_with("kiwi/")) theme["files"].push_back(path);
        }
        doc["themes"].push_back(theme);
        if (edit) edit(doc);
        manifest = doc.dump(2);
    }

    engine::test::LoopbackServer server;
    std::mutex mutex;
    std::map<std::string, std::string> files;
    std::string manifest;
    std::string manifestRedirect;
    std::map<std::string, std::string> redirects;
    std::set<std::string> stalls;
    std::set<std::string> trickles;
    int manifestRequests = 0;
    int fileRequests = 0;
    std::string lastIfNoneMatch;
};

// Every file under `folder` with its bytes.
std::map<std::string, std::string> Tree(const std::filesystem::path& folder) {
    // Keys are relative paths with forward slashes and directories are left out, so comparing two
    // trees finds added, missing and altered files alike.
    std::map<std::string, std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) tree[std::filesystem::relative(entry.path(), folder).generic_string()] = ReadAll(entry.path());
    return tree;
}

}  // namespace

TEST(HostileGroups, EachBrokenGroupIsRefusedWithOneLineAndTheCachedCopyStaysInUse) {
    struct Case {
        const char* kind;
        std::function<void(HostileHost&)> breakIt;  // a new version of the group, broken
        std::string refusal;                        // the one log line
        bool ofTheVersion = true;                   // what the version holds: not downloaded again
    };
    engine::AssetDownloadLimits limits;
    limits.MaxManifestBytes = 8192;
    limits.Pictures.MaxSide = 16;
    limits.MaxFiles = 6;  // the group has 5
    limits.MaxFileBytes = 4096;
    limits.MaxGroupBytes = 8192;
    limits.StallSeconds = 1;  // the stall ends the download at once, not after the app's 20 s
    // The new version changes one picture, so that file is downloaded and the others come from the cache.
    const auto changed = [](HostileHost& h) { h.files["kiwi/01.png"] = PngBytes(7, 8); };
    const std::string other = "http://elsewhere.example/groups/extra";
    const Case cases[] = {
        {"digest mismatch",
         [&](HostileHost& h) {
             changed(h);
             h.Publish();
             h.files["kiwi/01.png"].replace(40, 8, "tampered");  // same size, other bytes
         },
         "digest mismatch for kiwi/01.png"},
        {"a file shorter than listed",
         [&](HostileHost& h) {
             changed(h);
             h.Publish();
             h.files["kiwi/01.png"].resize(h.files["kiwi/01.png"].size() - 10);
         },
         "size mismatch for kiwi/01.png"},
        {"a file longer than listed",
         [&](HostileHost& h) {
             changed(h);
             h.Publish();
             h.files["kiwi/01.png"] += std::string(4096, 'x');
         },
         "size mismatch for kiwi/01.png: more bytes than listed"},
        {"a path that leaves the group folder",
         [&](HostileHost& h) {
             h.files["../outside.png"] = PngBytes(3, 8);
             h.Publish();
         },
         "path leaves the group folder or is no picture or manifest: ../outside.png"},
        {"an absolute path",
         [&](HostileHost& h) {
             h.files["/tmp/kiwi.png"] = PngBytes(3, 8);
             h.Publish();
         },
         "path leaves the group folder or is no picture or manifest: /tmp/kiwi.png"},
        {"a picture that is not a PNG",
         [&](HostileHost& h) {
             h.files["kiwi/01.png"] = "GIF89a" + std::string(64, '\0');
             h.Publish();
         },
         "kiwi/01.png: not a PNG picture"},
        {"a picture beyond the size limit",
         [&](HostileHost& h) {
             h.files["kiwi/01.png"] = PngBytes(1, 32);
             h.Publish();
         },
         "kiwi/01.png: picture of 32x32 beyond 16 pixels"},
        {"more files than a group may have",
         [&](HostileHost& h) {
             h.files["kiwi/02.png"] = PngBytes(3, 8);
             h.files["kiwi/03.png"] = PngBytes(4, 8);
             h.Publish();
         },
         "more than 6 files"},
        {"a file beyond the file limit",
         [&](HostileHost& h) {
             h.files["kiwi/01.png"] = std::string(limits.MaxFileBytes + 1, 'x');
             h.Publish();
         },
         "kiwi/01.png larger than 4096 bytes"},
        {"two files within the file limit, beyond the group limit together",
         [&](HostileHost& h) {
             h.files.erase("kiwi/00.png");
             h.files.erase("kiwi/01.png");
             std::size_t rest = 0;
             for (const auto& [path, bytes] : h.files) rest += bytes.size();
             const std::size_t each = (limits.MaxGroupBytes - rest) / 2 + 1;  // one of them alone would fit
             EXPECT_LT(each, limits.MaxFileBytes);
             h.files["kiwi/00.png"] = std::string(each, 'x');
             h.files["kiwi/01.png"] = std::string(each, 'x');
             h.Publish();
         },
         "group larger than 8192 bytes"},
        {"a manifest over its limit",
         [&](HostileHost& h) {
             changed(h);
             h.Publish([](nlohmann::ordered_json& doc) { doc["padding"] = std::string(9000, ' '); });
         },
         "manifest larger than 8192 bytes", false},
        {"the manifest redirected to another host", [&](HostileHost& h) { h.manifestRedirect = other; }, "redirect to another host: " + other, false},
        {"a file redirected to another host",
         [&](HostileHost& h) {
             changed(h);
             h.Publish();
             h.redirects["kiwi/01.png"] = other + "/kiwi/01.png";
         },
         "redirect to another host: " + other + "/kiwi/01.png", false},
        {"a download that stalls",
         [&](HostileHost& h) {
             changed(h);
             h.Publish();
             h.stalls.insert("kiwi/01.png");
         },
         "kiwi/01.png: download stalled", false},
        {"a download that trickles",
         [&](HostileHost& h) {
             changed(h);
             h.Publish();
             h.trickles.insert("kiwi/01.png");
         },
         "kiwi/01.png: download stalled", false},
    };
    engine::WebRequestSettings web;
    web.MinBytesPerSecond = 1000;  // ... and the trickle after a second, not the app's 15
    web.MinRateGraceSeconds = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        const auto cache = dir.Path() / "cache";
        HostileHost host;
        const std::string url = host.server.Url("");
        std::vector<std::string> played, pictures;
        {
            Start first(url, cache, limits, web);
            played = first.Load("extra");
            pictures = first.pictures;
            ASSERT_EQ(played, std::vector<std::string>{"tilvo.theme.kiwi"});
        }
        const auto cached = Tree(cache);
        const std::string etag = "\"" + engine::Sha256::Hex(host.manifest) + "\"";
        {
            std::lock_guard lock(host.mutex);
            c.breakIt(host);
        }

        LogCapture log;
        {
            Start second(url, cache, limits, web);
            EXPECT_EQ(second.Load("extra"), played);
            EXPECT_EQ(second.pictures, pictures);  // the previous copy, not a part of the new one
        }
        std::vector<std::string> refusals;
        for (const std::string& line : log.Texts())
            if (line.starts_with("ASSETS Refused")) refusals.push_back(line);
        EXPECT_EQ(refusals, std::vector<std::string>{"ASSETS Refused group extra: " + c.refusal});
        auto now = Tree(cache);
        EXPECT_EQ(now.erase("extra/refused.json"), c.ofTheVersion ? 1u : 0u);
        EXPECT_EQ(now, cached);

        // The next start asks again, as one that has the cached version; a version refused for
        // what it holds is refused again from its manifest alone, without downloading any of it.
        const int asked = host.manifestRequests, files = host.fileRequests;
        LogCapture third;
        {
            Start start(url, cache, limits, web);
            EXPECT_EQ(start.Load("extra"), played);
        }
        std::lock_guard lock(host.mutex);
        EXPECT_GT(host.manifestRequests, asked);
        EXPECT_EQ(host.lastIfNoneMatch, etag);
        if (c.ofTheVersion) {
            EXPECT_EQ(host.fileRequests, files);
            EXPECT_TRUE(third.Contains(engine::LogLevel::Warning, "ASSETS Refused group extra: " + c.refusal + " (this version was refused before)"));
        }
    }
}

// A picture whose name holds a space and a letter beyond ASCII is asked for by its percent-encoded URL.
TEST(HostileGroups, FilesWithSpacesAndLettersBeyondAsciiInTheirNamesAreDownloaded) {
    TempDir dir;
    HostileHost host;
    // The hex escapes spell the two UTF-8 bytes of the accented letter. An escape runs on through
    // hex digits, and neither "t" nor "." is one, so the literal needs no splitting.
    const std::string name = "00 \xC3\xA9t\xC3\xA9.png";  // "00 été.png"
    {
        std::lock_guard lock(host.mutex);
        // The old name leaves the map, the new one enters it and theme.json names it, all before
        // Publish, so manifest, theme and served files agree on the name.
        host.files.erase("kiwi/00.png");
        host.files["kiwi/" + name] = PngBytes(0, 8);
        host.files["kiwi/theme.json"] = R"({"themeId": "tilvo.theme.kiwi", "name": "kiwi", "description": "d", "pictures": [")" + name +
                                        R"(", "01.png"], "thumbnail": "thumbnail.png"})";
        host.Publish();
    }
    LogCapture log;
    Start start(host.server.Url(""), dir.Path() / "cache");
    EXPECT_EQ(start.Load("extra"), std::vector<std::string>{"tilvo.theme.kiwi"});
    EXPECT_EQ(start.pictures.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "cache" / "extra"));
    for (const std::string& line : log.Texts()) EXPECT_FALSE(line.starts_with("ASSETS Refused")) << line;
}

// What a data folder may hold in place of a cached file: a FIFO (opening it for reading waits for
// a writer for ever), a link to a device that never ends, a file far larger than its entry. Each
// start reads the cache without waiting and without filling memory, refuses the cached copy with
// its reason and removes it; the next start downloads the group afresh.
TEST(HostileGroups, ACachedFileThatIsAFifoADeviceOrHugeIsRefusedWithoutWaitingAndTheCopyRemoved) {
    struct Case {
        const char* kind;
        std::string file;  // inside the group's cache folder; "*" the version folder
        std::function<void(const std::filesystem::path&)> put;
        std::string refusal;
    };
    const auto fifo = [](const std::filesystem::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); };
    const Case cases[] = {
        {"the group's record a FIFO", "group.json", fifo, "ASSETS Refused cached group extra: cannot read group.json"},
        {"a picture a FIFO", "*/kiwi/00.png", fifo, "ASSETS Refused cached group extra: unreadable kiwi/00.png"},
        {"a picture a link to an endless device", "*/kiwi/00.png",
         [](const std::filesystem::path& at) { std::filesystem::create_symlink("/dev/zero", at); },
         "ASSETS Refused cached group extra: unreadable kiwi/00.png"},
        {"a picture a gigabyte long", "*/kiwi/01.png",
         [](const std::filesystem::path& at) {
             std::ofstream(at, std::ios::binary).put('x');
             std::filesystem::resize_file(at, 1u << 30);  // sparse: no disk taken
         },
         "ASSETS Refused cached group extra: unreadable kiwi/01.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        TempDir dir;
        const auto cache = dir.Path() / "cache";
        HostileHost host;
        {
            Start first(host.server.Url(""), cache);
            ASSERT_EQ(first.Load("extra"), std::vector<std::string>{"tilvo.theme.kiwi"});
        }
        std::filesystem::path target = cache / "extra";
        if (c.file.starts_with("*/")) {
            for (const auto& entry : std::filesystem::directory_iterator(target))
                if (entry.is_directory()) target = entry.path() / c.file.substr(2);
        } else {
            target /= c.file;
        }
        std::filesystem::remove(target);
        c.put(target);
        // Should a start wait on a FIFO after all, a writer comes and goes after a while so the
        // test ends; that it had to is the failure.
        std::atomic<bool> over{false}, released{false};
        std::thread writer([&] {
            for (int i = 0; i < 100 && !over; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (over || std::filesystem::status(target).type() != std::filesystem::file_type::fifo) return;
            released = true;
            const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        });

        LogCapture offline;
        {
            Start second("http://127.0.0.1:1", cache);  // no host: only the cache can play the group
            EXPECT_TRUE(second.Load("extra").empty());
        }
        over = true;
        writer.join();
        EXPECT_FALSE(released) << "a start waited on the FIFO";
        EXPECT_TRUE(offline.Contains(engine::LogLevel::Warning, c.refusal));
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(cache / "extra"))) << "the refused copy is gone";

        LogCapture online;
        Start third(host.server.Url(""), cache);
        EXPECT_EQ(third.Load("extra"), std::vector<std::string>{"tilvo.theme.kiwi"});
        EXPECT_EQ(LinesStartingWith(online, "ASSETS Group extra downloaded: "), 1);
    }
}
