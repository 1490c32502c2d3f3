// A backend that answers every endpoint of the game with the worst reply of its kind the game
// still takes in: replies at the value limit of a document, a catalogue of 2,200 themes each in a
// group of its own, leaderboards of thousands of entries each with an avatar of its own,
// pictures at the picture limits (and headers that claim 16000 x 16000), group manifests whose
// files trickle a byte a second, a configuration with an experiment name that forges log lines.
// For the scripted run of the real game (hostile.sh): prints "PORT n" once it listens on
// 127.0.0.1, and serves until it is ended.
#include <SDL.h>
#include <SDL_image.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

// Values a document may hold before the game refuses it unparsed (engine/core/JsonDepth.h):
// these replies stay just under, so each one is parsed whole.
constexpr int VALUES = 15'000;

std::string Generic(const std::string& members = "") {
    std::string padding = "[";
    for (int i = 0; i < VALUES; ++i) padding += i ? ",0" : "0";
    return R"({"error":0,"message":"","code":"")" + members + R"(,"padding":)" + padding + "]}";
}

// A picture of noise at the pixel budget (2048 x 1024): it compresses to nothing, so it arrives
// at a few megabytes and costs its whole decode.
std::string LargestPicture() {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 2048, 1024, 24, SDL_PIXELFORMAT_RGB24);
    if (!surface) return {};
    std::mt19937 random(7);
    auto* pixels = static_cast<unsigned char*>(surface->pixels);
    for (int y = 0; y < surface->h; ++y)
        for (int x = 0; x < surface->w * 3; ++x) pixels[y * surface->pitch + x] = static_cast<unsigned char>(random());
    const auto path = std::filesystem::temp_directory_path() / ("tilvo-hostile-" + std::to_string(::getpid()) + ".png");
    const bool saved = IMG_SavePNG(surface, path.c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!saved) return {};
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    std::filesystem::remove(path);
    return bytes.str();
}

// A small PNG whose header claims 16000 x 16000.
std::string ClaimingPicture(const std::string& real) {
    std::string bytes = real.substr(0, 33);  // signature and IHDR
    for (std::size_t at : {16u, 20u}) bytes.replace(at, 4, std::string("\x00\x00\x3e\x80", 4));
    return bytes + std::string(200'000, '\0');
}

std::string Themes(const std::string& host) {
    // The themes that come with the game lead the list, so a game can be played; thousands of
    // hostile ones, each in a group of its own, follow.
    std::string list;
    for (const char* builtin : {"food", "animals", "faces"})
        list += R"({"themeId":"tilvo.theme.)" + std::string(builtin) + R"(","name":")" + builtin +
                R"(","description":"d","thumbnail":"","label":"builtin","pictureCount":48},)";
    for (int i = 0; i < 2'197; ++i) {  // 2,200 in all, just within what the game parses
        if (i) list += ',';
        const std::string n = std::to_string(i);
        list += R"({"themeId":"tilvo.theme.h)" + n + R"(","name":"Hostile )" + n + R"(","description":"d","thumbnail":")" + host + "/thumb/" + n +
                R"(.png","label":"g)" + n + R"(","pictureCount":58})";
    }
    return R"({"error":0,"message":"","code":"","themes":[)" + list + "]}";
}

std::string Scores() {
    std::string list;
    for (int i = 0; i < 1'600; ++i) {
        if (i) list += ',';
        list += R"({"boardId":"tilvo.board.cube2x2","gamemode":"Unlimited","themeId":"tilvo.theme.h)" + std::to_string(i % 200) +
                R"(","score":)" + std::to_string(100 + i) + R"(,"moves":12,"score_time":50.5,"match_streak":3,"games":2})";
    }
    return R"({"error":0,"message":"","code":"","scores":[)" + list + "]}";
}

std::string Leaderboards(const std::string& host) {
    std::string boards;
    for (int type = 0; type < 3; ++type) {
        std::string entries;
        for (int i = 0; i < 750; ++i) {
            if (i) entries += ',';
            const std::string n = std::to_string(type * 10'000 + i);
            entries += R"({"player":"player)" + n + R"(","localId":"l)" + n + R"(","pictureUrl":")" + host + "/avatar/" + n + R"(.png","rank":)" +
                       std::to_string(i + 1) + R"(,"value":)" + std::to_string(1000 - i) + "}";
        }
        static const char* names[] = {"scoreLB", "timeLB", "moveLB"};
        boards += std::string(type ? "," : "") + "\"" + names[type] + R"(":{"boardId":"tilvo.board.cube2x2","mode":"Unlimited","themeId":"t","lbType":)" +
                  std::to_string(type) + R"(,"entries":[)" + entries + "]}";
    }
    return R"({"error":0,"message":"","code":"",)" + boards + "}";
}

// A configuration at its size limit: an experiment name that forges log lines and clears the
// terminal, and settings enough to fill the rest.
std::string Config() {
    std::string settings;
    for (int i = 0; i < 12'000; ++i) settings += (i ? "," : "") + std::string("\"x.") + std::to_string(i) + "\":" + std::to_string(i);
    std::string assignment = "exp\\n[error] forged\\u001b[2J";
    assignment += std::string(60'000, 'a');
    return R"({"assignmentId":")" + assignment + R"(","settings":{)" + settings + "}}";
}

// A group manifest of many files; each of them, asked for, trickles a byte a second.
std::string Manifest(const std::string& label) {
    std::string files = R"({"path":"index.json","size":80000,"sha256":")" + std::string(64, 'a') + "\"}";
    for (int i = 0; i < 1'500; ++i) {
        files += ',';
        files += R"({"path":"a/)" + std::to_string(i) + R"(.png","size":80000,"sha256":")" + std::string(64, 'a') + "\"}";
    }
    return R"({"label":")" + label + R"(","themes":[],"files":[)" + files + "]}";
}

}  // namespace

int main() {
    httplib::Server server;
    // Enough threads for every trickling group file at once beside the other requests; the
    // server owns the pool it is handed.
    server.new_task_queue = [] { return std::make_unique<httplib::ThreadPool>(256).release(); };
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return 1;
    const std::string host = "http://127.0.0.1:" + std::to_string(port);
    const std::string picture = LargestPicture();
    if (picture.empty()) return 1;
    const std::string claiming = ClaimingPicture(picture);
    const std::string generic = Generic();
    const std::string signup = Generic(R"(,"password":"hostile.pw","token":"hostile-token","name":"guest-hostile","existing":true)");
    const std::string signin = Generic(R"(,"token":"hostile-token")");
    const std::string themes = Themes(host), scores = Scores(), leaderboards = Leaderboards(host), config = Config();

    const auto json = [](const std::string& body) {
        return [&body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); };
    };
    // Even numbers: the largest picture the game decodes; odd ones: a header it refuses.
    const auto pictures = [&](const httplib::Request& req, httplib::Response& res) {
        const bool odd = (std::stoul(req.matches[1].str()) % 2) == 1;
        res.set_content(odd ? claiming : picture, "image/png");
    };
    server.Get("/config", json(config));
    server.Post("/signup", json(signup));
    server.Post("/signin", json(signin));
    for (const char* path : {"/save", "/score", "/event", "/fblink", "/glink", "/alink"}) server.Post(path, json(generic));
    server.Get("/mydata", json(scores));
    server.Get("/bestscores", json(scores));
    server.Get("/leaderboard", json(leaderboards));
    server.Get("/themes", json(themes));
    server.Get("/health", json(generic));
    server.Get(R"(/thumb/(\d+)\.png)", pictures);
    server.Get(R"(/avatar/(\d+)\.png)", pictures);
    server.Get("/downloads/(.+)", [&](const httplib::Request&, httplib::Response& res) { res.set_content(picture, "image/png"); });
    server.Get("/groups/([^/]+)", [](const httplib::Request& req, httplib::Response& res) { res.set_content(Manifest(req.matches[1]), "application/json"); });
    server.Get("/groups/([^/]+)/(.+)", [&server](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("image/png", [&server](std::size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            return server.is_running() && sink.write("x", 1);
        });
    });
    std::printf("PORT %d\n", port);
    std::fflush(stdout);
    server.listen_after_bind();
    return 0;
}
