// tilvo-server: the game's backend. Stops cleanly on SIGTERM and SIGINT.
#include "server/Server.h"
#include "server/ServiceContext.h"

#include "engine/core/Log.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <pthread.h>
#include <string_view>
#include <thread>

using tilvo::engine::Log;

int main(int argc, char** argv) {
    std::string message;
    bool help = false;
    const auto settings = tilvo::server::Settings::FromCommandLine(std::vector<std::string>(argv + 1, argv + argc), message, help);
    // A secret given as a flag is blanked in the process's own arguments, which other users can list.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        char* secret = arg == "--fb-app-secret" && i + 1 < argc ? argv[i + 1]
                       : arg.rfind("--fb-app-secret=", 0) == 0   ? argv[i] + std::strlen("--fb-app-secret=")
                                                                  : nullptr;
        if (secret) std::memset(secret, '*', std::strlen(secret));
    }
    if (!settings) {
        std::fputs(message.c_str(), help ? stdout : stderr);
        if (!help) std::fputs("\n(see --help)\n", stderr);
        return help ? 0 : 2;
    }

    if (settings->LeastLogLevel) Log::SetStderrLevel(*settings->LeastLogLevel);
    tilvo::server::ServiceContext::UseClockFile(settings->ClockFile);

    // Block the stop signals in every thread; one thread waits for them and stops the server.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit fails the write (and storage says so) instead of ending the process

    try {
        tilvo::server::Server server(*settings);
        const int port = server.Bind();
        Log::Info("SERVER listening on {0}:{1} ({2}), public URL {3}", settings->Listen, port, settings->UsesTls() ? "https" : "http",
                  settings->EffectivePublicUrl());
        std::printf("PORT %d\n", port);
        std::fflush(stdout);
        std::thread waiter([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            Log::Info("SERVER stopping on signal {0}", signal);
            server.Stop();
        });
        server.Run();
        // If the server ended by itself, the waiter still needs its signal to finish.
        pthread_kill(waiter.native_handle(), SIGTERM);
        waiter.join();
    } catch (const std::exception& e) {
        Log::Error("SERVER cannot start: {0}", e.what());
        return 1;
    }
    Log::Info("SERVER stopped; storage closed");
    return 0;
}
