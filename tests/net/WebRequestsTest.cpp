/*
 * Runs the HTTP client, WebRequests, against real servers on the loopback interface and checks
 * what a caller sees: result, status, error text, body, callbacks and log lines. A test registers
 * its routes before Start(), sends its requests, then drives Poll() until they are done, since
 * nothing is sent or handed over otherwise. Route handlers run on the server's threads, so what
 * they share with the test thread is atomic or held under a mutex. Handlers that stall on purpose
 * wait for the server's release, which lets the server stop at the end of the test.
 */
#include "LoopbackServer.h"
#include "PollUntil.h"
#include "TestCertificate.h"

#include "engine/core/Log.h"
#include "engine/net/WebRequests.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

using namespace tilvo::engine;
using tilvo::engine::test::LoopbackServer;
using tilvo::engine::test::PollUntil;
using tilvo::engine::test::TestCertificate;

namespace tilvo::engine {
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace
// that declares WebResult; in the anonymous namespace below it would not be picked up.
void PrintTo(WebResult result, std::ostream* out) {  // readable failures instead of raw bytes
    // Indexed by the numeric value of the result, so the order here must follow the enumerators. A
    // new enumerator needs its name added here too, or the lookup reads the wrong entry or runs
    // past the array.
    static constexpr const char* Names[] = {"InProgress", "Success", "ConnectionError", "ProtocolError", "DataProcessingError", "Cancelled"};
    *out << Names[static_cast<int>(result)];
}
}  // namespace tilvo::engine

namespace {

// A small PNG made the way a server would have it on disk, plus the pixels it must decode to.
struct TestPicture {
    // Stays empty when the surface or the encoding fails; the test that uses the picture asserts
    // on that before it starts a server.
    std::string Png;
    // Four bytes a pixel, row after row with no padding: 3 x 2 x 4 = 24 bytes.
    std::vector<std::uint8_t> Rgba;
    int Width = 3;
    int Height = 2;
};

// Writes the same pixels twice, into an SDL surface that is then encoded and into the plain array
// the decoder's output is compared with. PNG is lossless and stores colour apart from alpha, so
// the two must agree byte for byte.
TestPicture MakePicture() {
    TestPicture picture;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, picture.Width, picture.Height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return picture;
    for (int y = 0; y < picture.Height; ++y) {
        // Rows are found through the pitch, because SDL may pad a row beyond width * 4 bytes.
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < picture.Width; ++x) {
            // The values differ by column and row, so swapped channels, flipped rows or lost alpha
            // all show up. Pixel (1, 1) is 50, 105, 255, 255 and pixel (2, 1) is 90, 105, 0, 128;
            // the half-transparent last column would also reveal premultiplied colour.
            const std::array<std::uint8_t, 4> pixel{static_cast<std::uint8_t>(40 * x + 10), static_cast<std::uint8_t>(100 * y + 5),
                                                    static_cast<std::uint8_t>(x == y ? 255 : 0), static_cast<std::uint8_t>(x == 2 ? 128 : 255)};
            std::copy(pixel.begin(), pixel.end(), row + x * 4);
            picture.Rgba.insert(picture.Rgba.end(), pixel.begin(), pixel.end());
        }
    }
    // The memory stream cannot grow, so this must hold the whole encoded file. If it did not, the
    // save would fail and Png would stay empty.
    std::array<char, 4096> buffer{};
    SDL_RWops* out = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    // The 0 keeps the stream open after saving, because its position is read next: having written
    // from the start, it stands at the file's length.
    if (out && IMG_SavePNG_RW(surface, out, 0) == 0) {
        picture.Png.assign(buffer.data(), static_cast<std::size_t>(SDL_RWtell(out)));
    }
    // Closes only the stream; the bytes belong to the local buffer and have already been copied.
    if (out) SDL_RWclose(out);
    SDL_FreeSurface(surface);
    return picture;
}

// Looks at captured lines of any level and matches a part of the line, so it also serves to show
// that a text appears nowhere in the log.
bool HasLineContaining(const LogCapture& capture, std::string_view part) {
    for (const auto& text : capture.Texts()) {
        if (text.find(part) != std::string::npos) return true;
    }
    return false;
}

}  // namespace

// The server answers with what it received, so one string comparison covers method, headers, query
// and body together.
TEST(WebRequests, GetAndPostReachTheServerWithHeadersAndBody) {
    LoopbackServer server;
    const auto echo = [](const httplib::Request& request, httplib::Response& response) {
        // A header or parameter that was not sent reads as an empty string, which leaves two bars
        // side by side: "GET|alpha||..." says that the GET carried no Content-Type.
        response.set_content(request.method + "|" + request.get_header_value("X-Tilvo-Probe") + "|" + request.get_header_value("Content-Type") + "|" +
                                 request.get_param_value("boardId") + "|" + request.body,
                             "text/plain");
    };
    server.Routes().Get("/echo", echo);
    server.Routes().Post("/echo", echo);
    server.Start();
    WebRequests web;

    struct Case {
        std::string Name;
        WebMethod Method;
        std::string Path;
        std::string Body;
        WebHeaders Headers;
        std::string Expected;
    };
    // The JSON row holds characters outside ASCII and so shows that the body travels as unchanged
    // bytes. The last row posts nothing, yet its Content-Type and its query must still arrive.
    const std::vector<Case> cases{
        {"GET with a query and a header", WebMethod::Get, "/echo?boardId=tilvo.board.cube2x2", "", {{"X-Tilvo-Probe", "alpha"}},
         "GET|alpha||tilvo.board.cube2x2|"},
        {"POST of JSON", WebMethod::Post, "/echo", R"({"score":12,"name":"Ünïcode ✓"})", {{"Content-Type", "application/json"}, {"X-Tilvo-Probe", "beta"}},
         R"(POST|beta|application/json||{"score":12,"name":"Ünïcode ✓"})"},
        {"POST of a form with an empty body", WebMethod::Post, "/echo?boardId=b1", "", {{"Content-Type", "application/x-www-form-urlencoded"}},
         "POST||application/x-www-form-urlencoded|b1|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto request = c.Method == WebMethod::Get ? web.Get(server.Url(c.Path), c.Headers) : web.Post(server.Url(c.Path), c.Body, c.Headers);
        ASSERT_TRUE(PollUntil(web, [&] { return request->IsDone(); }));
        EXPECT_EQ(request->Result(), WebResult::Success) << request->Error();
        EXPECT_EQ(request->StatusCode(), 200);
        EXPECT_EQ(request->Error(), "");
        EXPECT_EQ(request->Text(), c.Expected);
    }
    // The handles of finished requests may live on, but the client must no longer count those
    // requests.
    EXPECT_EQ(web.InFlight(), 0u);
}

// Covers the three kinds of failure: no usable connection, a reply with an error status, and a
// reply whose body cannot be decoded. In each row the callback still runs, exactly once, and one
// warning carries the same text as Error().
TEST(WebRequests, FailuresCarryAnErrorDescription) {
    LoopbackServer server;
    server.Routes().Get("/missing", [](const httplib::Request&, httplib::Response& response) { response.status = 404; });
    server.Routes().Get("/broken", [](const httplib::Request&, httplib::Response& response) {
        response.status = 500;
        response.set_content(R"({"error":1,"message":"boom"})", "application/json");
    });
    server.Routes().Get("/words", [](const httplib::Request&, httplib::Response& response) { response.set_content("not a picture", "text/plain"); });
    server.Start();

    // Nothing listens on this port, so the connection is refused at once and the case does not
    // have to wait for a time-out.
    const std::string refusedUrl = LoopbackServer::UnusedUrl("/anything");

    struct Case {
        std::string Name;
        std::string Url;
        WebBody Body;
        WebResult Expected;
        std::string ErrorPart;
    };
    const std::vector<Case> cases{
        {"status 404", server.Url("/missing"), WebBody::Text, WebResult::ProtocolError, "404"},
        {"status 500 with a JSON body", server.Url("/broken"), WebBody::Text, WebResult::ProtocolError, "500"},
        {"connection refused", refusedUrl, WebBody::Text, WebResult::ConnectionError, "connect"},
        {"a protocol other than HTTP(S)", "ftp://127.0.0.1/file", WebBody::Text, WebResult::ConnectionError, "protocol"},
        {"a body that is no picture", server.Url("/words"), WebBody::Picture, WebResult::DataProcessingError, "decoded"},
    };
    // One client serves all the rows, so a failed request must also leave it able to run the next
    // one.
    WebRequests web;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        LogCapture capture;
        int calls = 0;
        // The braces fill the options by position, so a field added ahead of the last one used
        // here would shift these values.
        const auto request = web.Send({WebMethod::Get, c.Url, {}, {}, c.Body, 0}, [&](const WebRequest&) { ++calls; });
        ASSERT_TRUE(PollUntil(web, [&] { return request->IsDone(); }));
        EXPECT_EQ(request->Result(), c.Expected);
        EXPECT_FALSE(request->Succeeded());
        EXPECT_NE(request->Error().find(c.ErrorPart), std::string::npos) << request->Error();
        // The server's JSON holds "boom". The description has to come from the status, not from
        // text the server chose.
        EXPECT_EQ(request->Error().find("boom"), std::string::npos) << "the error body is not the description";
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(capture.Contains(LogLevel::Warning, "WEBREQUEST GET " + c.Url + " failed: " + request->Error()));
    }
}

// A failed request logs its URL, so the 403 is what forces the line under test to be written.
TEST(WebRequests, CredentialsInAFailedRequestNeverReachTheLog) {
    LoopbackServer server;
    server.Routes().Get("/mydata", [](const httplib::Request&, httplib::Response& response) { response.status = 403; });
    server.Start();
    WebRequests web;
    LogCapture capture;

    const auto request = web.Get(server.Url("/mydata?authToken=s3cretToken&boardId=b1"));
    ASSERT_TRUE(PollUntil(web, [&] { return request->IsDone(); }));

    EXPECT_EQ(request->Result(), WebResult::ProtocolError);
    // Only the token's value is masked, and the other parameter stays readable. The mask is eight
    // stars for an eleven-character value, so it does not give the length away.
    EXPECT_TRUE(HasLineContaining(capture, "/mydata?authToken=********&boardId=b1"));
    EXPECT_FALSE(HasLineContaining(capture, "s3cretToken"));
}

TEST(WebRequests, HttpsAcceptsOnlyATrustedCertificateForTheHostAsked) {
    // Issued for the same address as the server. In the "not trusted" row the names therefore
    // match, and only the missing entry in the bundle can make the connection fail.
    const TestCertificate stranger("IP:127.0.0.1");
    ASSERT_TRUE(stranger.Valid());
    struct Case {
        std::string Name;
        std::string ServerNames;
        bool TrustServer;  // else the bundle holds only the stranger's certificate
        WebResult Expected;
    };
    const std::vector<Case> cases{
        {"trusted, issued for 127.0.0.1", "IP:127.0.0.1", true, WebResult::Success},
        {"not trusted", "IP:127.0.0.1", false, WebResult::ConnectionError},
        {"trusted, issued for another host", "DNS:example.test", true, WebResult::ConnectionError},
    };
    // The process id keeps test processes that run side by side from overwriting each other's
    // bundle.
    const auto bundle = std::filesystem::temp_directory_path() / ("tilvo-net-ca-" + std::to_string(::getpid()) + ".pem");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TestCertificate certificate(c.ServerNames);
        ASSERT_TRUE(certificate.Valid());
        // The temporary stream closes at the end of this statement, so the bundle is complete on
        // disk before the client below is given its path. Opening it again also drops the
        // certificate of the row before.
        std::ofstream(bundle) << (c.TrustServer ? certificate : stranger).Pem();
        LoopbackServer server(certificate.Certificate(), certificate.Key());
        server.Routes().Get("/hello", [](const httplib::Request&, httplib::Response& response) { response.set_content("hi", "text/plain"); });
        server.Start();
        WebRequestSettings settings;
        settings.CaBundlePath = bundle.string();
        WebRequests web(settings);

        const auto request = web.Get(server.Url("/hello"));
        ASSERT_TRUE(PollUntil(web, [&] { return request->IsDone(); }));
        EXPECT_EQ(request->Result(), c.Expected) << request->Error();
        if (c.Expected == WebResult::Success) {
            EXPECT_EQ(request->Text(), "hi");
        } else {
            // Tells a refused certificate from any other connection failure, such as a server that
            // is not listening.
            EXPECT_NE(request->Error().find("certificate"), std::string::npos) << request->Error();
        }
    }
    std::filesystem::remove(bundle);
}

// Status 307 makes the client repeat the POST with its body, so following a redirect hands that
// body to the new address. The landing counters show whether it was sent there, whatever the
// request itself reports.
TEST(WebRequests, ARedirectIsFollowedOnlyWithinItsOriginOrToTheOriginNamed) {
    const TestCertificate certificate("IP:127.0.0.1");
    ASSERT_TRUE(certificate.Valid());
    const auto bundle = std::filesystem::temp_directory_path() / ("tilvo-net-redirect-ca-" + std::to_string(::getpid()) + ".pem");
    std::ofstream(bundle) << certificate.Pem();

    std::atomic<int> homeLandings{0}, otherLandings{0};
    // Written on the other server's thread and read by the test, hence the mutex beside it.
    std::string otherBody;
    std::mutex otherMutex;
    // All three share a host, but an origin is scheme, host and port together, so each server is
    // an origin of its own.
    LoopbackServer home, other, secure(certificate.Certificate(), certificate.Key());
    const auto redirect = [](std::string to) {
        // The target is captured by copy, since the handler is called long after this lambda has
        // returned.
        return [to](const httplib::Request&, httplib::Response& response) {
            response.status = 307;  // the client posts the same body again, wherever it leads
            response.set_header("Location", to);
        };
    };
    home.Routes().Post("/relative", redirect("/landing"));
    // Usable before Start(), because the server is bound to its port as soon as it is constructed.
    home.Routes().Post("/same", redirect(home.Url("/landing")));
    home.Routes().Post("/elsewhere", redirect(other.Url("/landing")));
    home.Routes().Post("/landing", [&](const httplib::Request& request, httplib::Response& response) {
        ++homeLandings;
        response.set_content("landed:" + request.body, "text/plain");
    });
    other.Routes().Post("/landing", [&](const httplib::Request& request, httplib::Response& response) {
        ++otherLandings;
        std::lock_guard lock(otherMutex);
        otherBody = request.body;
        response.set_content("landed:" + request.body, "text/plain");
    });
    secure.Routes().Post("/downgrade", redirect(home.Url("/landing")));
    home.Start();
    other.Start();
    secure.Start();
    // Scheme, host and port with no slash at the end: the form in which the request names an
    // origin and the refusal reports it.
    const std::string otherOrigin = "http://127.0.0.1:" + std::to_string(other.Port());

    struct Case {
        std::string Name;
        std::string Url;
        std::string RedirectOrigin;
        int HomeLandings, OtherLandings;
        std::string Error;  // "" when it lands
    };
    // The second and third rows differ only in the server that Location names. The third and last
    // use the same URL and differ only in RedirectOrigin, so that field alone turns a refusal into
    // a landing.
    const std::vector<Case> cases{
        {"a relative Location", home.Url("/relative"), "", 1, 0, ""},
        {"the same origin spelled out", home.Url("/same"), "", 1, 0, ""},
        {"another origin", home.Url("/elsewhere"), "", 0, 0, "Redirect to " + otherOrigin + " refused"},
        {"from https to http", secure.Url("/downgrade"), "", 0, 0, "Redirect to http://127.0.0.1:" + std::to_string(home.Port()) + " refused"},
        {"the origin the request names (a download host)", home.Url("/elsewhere"), otherOrigin, 0, 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The servers outlive the rows, so their counters start again for each one.
        homeLandings = 0;
        otherLandings = 0;
        WebRequestSettings settings;
        settings.CaBundlePath = bundle.string();
        WebRequests web(settings);
        WebRequestOptions options;
        options.Method = WebMethod::Post;
        options.Url = c.Url;
        options.Body = "password=hunter2";
        options.RedirectOrigin = c.RedirectOrigin;
        const auto request = web.Send(std::move(options));
        ASSERT_TRUE(PollUntil(web, [&] { return request->IsDone(); }));
        EXPECT_EQ(homeLandings, c.HomeLandings);
        EXPECT_EQ(otherLandings, c.OtherLandings);
        if (c.Error.empty()) {
            EXPECT_EQ(request->Result(), WebResult::Success) << request->Error();
            EXPECT_EQ(request->Text(), "landed:password=hunter2");
        } else {
            EXPECT_EQ(request->Result(), WebResult::ProtocolError);
            // rfind at position 0 is a test of the beginning only; the message may go on after
            // "refused".
            EXPECT_EQ(request->Error().rfind(c.Error, 0), 0u) << request->Error();
            // The status reported is that of the redirect itself, as no further reply was fetched.
            EXPECT_EQ(request->StatusCode(), 307);
        }
    }
    std::lock_guard lock(otherMutex);
    // Just one row may reach the other server, so this is the body that row delivered.
    EXPECT_EQ(otherBody, "password=hunter2") << "only where the request allowed it";
    std::filesystem::remove(bundle);
}

// A stall is caught both before any reply and in the middle of a body. The limit is under 100
// bytes a second for one second, and it must be reported as a stall even when the request has a
// deadline of its own.
TEST(WebRequests, StalledTransfersFailInsteadOfHanging) {
    LoopbackServer server;
    server.Routes().Get("/silent", [&](const httplib::Request&, httplib::Response& response) {
        server.WaitForRelease();  // accepts the request, never answers while the test runs
        response.set_content("late", "text/plain");
    });
    server.Routes().Get("/trickle", [&](const httplib::Request&, httplib::Response& response) {
        // The provider sends the seven bytes of "partial" and then blocks, so the client has a
        // status and some data but no end. Returning false breaks the transfer off once the server
        // is released.
        response.set_chunked_content_provider("text/plain", [&](std::size_t, httplib::DataSink& sink) {
            sink.write("partial", 7);
            server.WaitForRelease();  // headers and a few bytes, then nothing
            return false;
        });
    });
    server.Start();

    WebRequestSettings settings;
    settings.LowSpeedLimitBytes = 100;
    settings.LowSpeedTimeSeconds = 1;
    WebRequests web(settings);

    for (const std::string path : {"/silent", "/trickle"}) {
        // Twenty seconds is longer than PollUntil's own 15, so a request that finishes in time
        // cannot have been ended by its deadline.
        for (const int deadlineMs : {0, 20'000}) {  // a far deadline does not take the stall's name
            SCOPED_TRACE(path + " deadline " + std::to_string(deadlineMs));
            WebRequestOptions options;
            options.Url = server.Url(path);
            options.TimeoutMs = deadlineMs;
            const auto request = web.Send(std::move(options));
            ASSERT_TRUE(PollUntil(web, [&] { return request->IsDone(); }));
            EXPECT_EQ(request->Result(), WebResult::ConnectionError);
            EXPECT_NE(request->Error().find("Timeout"), std::string::npos) << request->Error();
            // The word "deadline" belongs to the request's own time-out, so its absence shows
            // which of the two limits ended the transfer.
            EXPECT_EQ(request->Error().find("deadline"), std::string::npos) << request->Error();
        }
    }
}

// Two transfers run side by side against a minimum of 1000 bytes a second: one at about 50, which
// must be cut, and one at about 20,000, which must be left to finish.
TEST(WebRequests, ATransferThatTricklesIsEndedByTheMinimumRateAfterItsGrace) {
    // A byte every 20 ms: fifty a second, never below the stall limit of one a second.
    LoopbackServer server;
    const auto drip = [&](std::size_t bytesEachTime) {
        return [&, bytesEachTime](const httplib::Request&, httplib::Response& response) {
            // Not a text type, so the server sends each piece as it comes instead of compressing them together.
            response.set_chunked_content_provider("application/octet-stream", [&, bytesEachTime, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                // Checking for release lets the one-byte drip end when the server stops; it would
                // otherwise need 30,000 steps of 20 ms, or ten minutes.
                if (server.Released() || sent >= 30'000) {
                    sink.done();
                    return true;
                }
                const std::string bytes(bytesEachTime, 'x');
                sent += bytesEachTime;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                return sink.write(bytes.data(), bytes.size());
            });
        };
    };
    server.Routes().Get("/trickle", drip(1));
    // 30,000 bytes in pieces of 400 are 75 steps of 20 ms, about 1.5 s. That outlasts the
    // one-second grace, so the rate really is applied to this transfer too.
    server.Routes().Get("/steady", drip(400));  // 20 kB a second: slow, but above the rate
    server.Start();
    WebRequestSettings settings;
    settings.MinBytesPerSecond = 1000;
    settings.MinRateGraceSeconds = 1;
    WebRequests web(settings);

    const auto trickle = web.Get(server.Url("/trickle"));
    const auto steady = web.Get(server.Url("/steady"));
    ASSERT_TRUE(PollUntil(web, [&] { return trickle->IsDone() && steady->IsDone(); }, std::chrono::seconds(10)));
    EXPECT_EQ(trickle->Result(), WebResult::ConnectionError);
    EXPECT_TRUE(trickle->Stalled());
    EXPECT_EQ(trickle->Error(), "Transfer slower than 1000 bytes a second after 1 s");
    EXPECT_EQ(steady->Result(), WebResult::Success) << steady->Error();
    EXPECT_EQ(steady->Text().size(), 30'000u);
}

TEST(WebRequests, RepliesThatFinishTogetherAreHandedOverInTheFramesThatFollow) {
    // Whoever waits on a reply parses it in the frame it is handed over: three large replies
    // finishing at once go over three frames, not one.
    LoopbackServer server;
    std::atomic<int> waiting{0};
    std::atomic<bool> go{false};
    // Each handler counts itself in and then waits for the common signal, so no reply can finish
    // before all three requests have arrived.
    server.Routes().Get("/large", [&](const httplib::Request&, httplib::Response& response) {
        ++waiting;
        while (!go && !server.Released()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        response.set_content(std::string(200'000, 'j'), "application/octet-stream");
    });
    server.Start();
    // The budget is 262,144 bytes: one reply of 200,000 fits into a frame, while two would need
    // 400,000.
    WebRequests web;  // 256 KiB a frame
    std::vector<std::shared_ptr<WebRequest>> large;
    for (int i = 0; i < 3; ++i) large.push_back(web.Get(server.Url("/large")));
    ASSERT_TRUE(PollUntil(web, [&] { return waiting == 3; }));
    go = true;
    // Every transfer done on curl's side before the next frame looks.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Only frames that handed something over are recorded, so idle frames in between do not matter
    // but two replies in one frame would show as a 2.
    std::vector<int> handedEachFrame;
    // At most 100 frames of 20 ms, so a reply that never comes ends in a failed comparison after
    // about two seconds, not in a hang.
    for (int frame = 0; frame < 100 && !std::all_of(large.begin(), large.end(), [](const auto& r) { return r->IsDone(); }); ++frame) {
        const auto before = std::count_if(large.begin(), large.end(), [](const auto& r) { return r->IsDone(); });
        web.Poll();
        const auto after = std::count_if(large.begin(), large.end(), [](const auto& r) { return r->IsDone(); });
        if (after > before) handedEachFrame.push_back(static_cast<int>(after - before));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(handedEachFrame, (std::vector<int>{1, 1, 1}));
    for (const auto& r : large) EXPECT_EQ(r->Text().size(), 200'000u);
}

TEST(WebRequests, ARequestsOwnTimeOutEndsAnAnswerThatNeverComes) {
    LoopbackServer server;
    server.Routes().Get("/silent", [&](const httplib::Request&, httplib::Response& response) {
        server.WaitForRelease(std::chrono::seconds(60));  // well past the poll limit below
        response.set_content("late", "text/plain");
    });
    server.Start();
    WebRequests web;  // the stall limit (30 s) is far off: only the request's own time-out can end it

    WebRequestOptions options;
    options.Url = server.Url("/silent");
    // Far below the five seconds the poll may take and the 60 the handler waits, so neither of
    // those can be what ends the request.
    options.TimeoutMs = 300;
    const auto request = web.Send(std::move(options));
    ASSERT_TRUE(PollUntil(web, [&] { return request->IsDone(); }, std::chrono::seconds(5)));
    EXPECT_EQ(request->Result(), WebResult::ConnectionError);
    // A missed deadline counts as stalled as well, just like a transfer below the minimum rate.
    EXPECT_TRUE(request->Stalled());
    EXPECT_EQ(request->Error(), "Timeout: no complete reply within the deadline of 300 ms");
}

// The body is 16 bytes and the cap is inclusive: 16 passes and 15 refuses. A request cap of 0
// leaves the settings' cap in force, and a lower one of its own, here 8, takes its place.
TEST(WebRequests, ABodyOverItsCapIsRefused) {
    LoopbackServer server;
    server.Routes().Get("/sixteen", [](const httplib::Request&, httplib::Response& response) { response.set_content("0123456789abcdef", "text/plain"); });
    server.Start();
    struct Case {
        std::string Name;
        std::size_t SettingsCap, RequestCap;
        WebResult Expected;
        std::string Error;
    };
    const std::vector<Case> cases{
        {"exactly the settings' cap", 16, 0, WebResult::Success, ""},
        {"one byte over the settings' cap", 15, 0, WebResult::DataProcessingError, "Response body larger than 15 bytes"},
        {"over the request's lower cap", 16, 8, WebResult::DataProcessingError, "Response body larger than 8 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WebRequestSettings settings;
        settings.MaxBodyBytes = c.SettingsCap;
        WebRequests web(settings);
        WebRequestOptions options;
        options.Url = server.Url("/sixteen");
        options.MaxBodyBytes = c.RequestCap;
        const auto request = web.Send(std::move(options));
        ASSERT_TRUE(PollUntil(web, [&] { return request->IsDone(); }));
        EXPECT_EQ(request->Result(), c.Expected);
        EXPECT_EQ(request->Error(), c.Error);
    }
}

// The first pause shows that sending waits for Poll(), the second that a reply the server has
// already given changes nothing until Poll() is called again.
TEST(WebRequests, CompletionsArriveOnlyThroughPollOnTheCallingThread) {
    LoopbackServer server;
    std::atomic<bool> received{false};
    std::atomic<bool> answer{false};  // the server holds its answer until the test has looked
    server.Routes().Get("/ping", [&](const httplib::Request&, httplib::Response& response) {
        received = true;
        (void)tilvo::engine::test::WaitUntil([&] { return answer.load(); }, std::chrono::seconds(10));
        response.set_content("pong", "text/plain");
    });
    server.Start();
    WebRequests web;

    int calls = 0;
    bool doneInsideCallback = false;
    // Starts as the id of no thread, so the comparison below also fails if the callback never ran.
    std::thread::id callbackThread;
    const auto request = web.Get(server.Url("/ping"), {}, [&](const WebRequest& finished) {
        ++calls;
        doneInsideCallback = finished.IsDone();
        callbackThread = std::this_thread::get_id();
    });

    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(received) << "nothing is sent before the first Poll";
    ASSERT_TRUE(PollUntil(web, [&] { return received.load(); }));
    // The server has the request but holds its answer, so the polling so far must not have
    // completed it.
    EXPECT_FALSE(request->IsDone());
    answer = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the answer waits in the socket
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(calls, 0);

    ASSERT_TRUE(PollUntil(web, [&] { return request->IsDone(); }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(doneInsideCallback);
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_EQ(request->Text(), "pong");
    // Further frames must not hand the same completion over again.
    for (int frame = 0; frame < 5; ++frame) web.Poll();
    EXPECT_EQ(calls, 1);
}

TEST(WebRequests, ACallbackMayStartTheNextRequest) {
    LoopbackServer server;
    server.Routes().Get("/first", [](const httplib::Request&, httplib::Response& response) { response.set_content("/second", "text/plain"); });
    server.Routes().Get("/second", [](const httplib::Request&, httplib::Response& response) { response.set_content("end", "text/plain"); });
    server.Start();
    WebRequests web;

    std::shared_ptr<WebRequest> second;
    // The callback runs inside Poll(), so the client must cope with a request being added while it
    // is handing one over. The handle of the first request is dropped here, which means the client
    // itself has to keep that request alive.
    web.Get(server.Url("/first"), {}, [&](const WebRequest& first) { second = web.Get(server.Url(first.Text())); });
    // The handle is null until the first reply has been handed over, so it is checked before it is
    // used.
    ASSERT_TRUE(PollUntil(web, [&] { return second && second->IsDone(); }));
    EXPECT_EQ(second->Text(), "end");
}

TEST(WebRequests, PictureDownloadDecodesToRgbaPixels) {
    const TestPicture picture = MakePicture();
    ASSERT_FALSE(picture.Png.empty()) << SDL_GetError();
    LoopbackServer server;
    server.Routes().Get("/thumb.png", [&](const httplib::Request&, httplib::Response& response) { response.set_content(picture.Png, "image/png"); });
    server.Start();
    WebRequests web;

    const auto request = web.GetPicture(server.Url("/thumb.png"));
    ASSERT_TRUE(PollUntil(web, [&] { return request->IsDone(); }));

    ASSERT_EQ(request->Result(), WebResult::Success) << request->Error();
    // A picture request keeps the bytes as received next to the decoded pixels, so the size here
    // is that of the PNG file, not of the pixels.
    EXPECT_EQ(request->Text().size(), picture.Png.size());
    const Image decoded = request->TakePicture();
    EXPECT_EQ(decoded.Width, picture.Width);
    EXPECT_EQ(decoded.Height, picture.Height);
    EXPECT_EQ(decoded.Rgba, picture.Rgba);
}

TEST(WebRequests, CancelledAndShutDownRequestsNeverCallBack) {
    LoopbackServer server;
    std::atomic<int> arrived{0};
    server.Routes().Get("/silent", [&](const httplib::Request&, httplib::Response& response) {
        ++arrived;
        server.WaitForRelease();
        response.set_content("late", "text/plain");
    });
    server.Start();
    // Held by pointer so that the test can destroy the client while a request is still under way.
    auto web = std::make_unique<WebRequests>();
    int calls = 0;

    const auto cancelled = web->Get(server.Url("/silent"), {}, [&](const WebRequest&) { ++calls; });
    // Waits until the handler has the request, so it is a transfer in progress that gets cancelled
    // and not one still unsent.
    ASSERT_TRUE(PollUntil(*web, [&] { return arrived == 1; }));
    cancelled->Cancel();
    // Cancelling takes effect at once for the caller, with no Poll() in between; the in-flight
    // count is checked after the next one.
    EXPECT_TRUE(cancelled->IsDone());
    EXPECT_EQ(cancelled->Result(), WebResult::Cancelled);
    web->Poll();
    EXPECT_EQ(web->InFlight(), 0u);

    const auto abandoned = web->Get(server.Url("/silent"), {}, [&](const WebRequest&) { ++calls; });
    ASSERT_TRUE(PollUntil(*web, [&] { return arrived == 2; }));
    // Destroying the client ends the open request as cancelled. The caller's handle shares
    // ownership and can still be read afterwards.
    web.reset();
    EXPECT_TRUE(abandoned->IsDone());
    EXPECT_EQ(abandoned->Result(), WebResult::Cancelled);
    // Checked at the very end, so it covers the cancelled request, the Poll() after it and the
    // shutdown alike.
    EXPECT_EQ(calls, 0);
}
