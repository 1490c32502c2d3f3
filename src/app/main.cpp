#include "app/AppOptions.h"
#include "app/Application.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::string error;
    const auto options = tilvo::AppOptions::Parse(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "tilvo: %s\n%s", error.c_str(), tilvo::AppOptions::Usage().c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(tilvo::AppOptions::Usage().c_str(), stdout);
        return 0;
    }
    tilvo::Application app(*options);
    return app.Run();
}
