// The browser page's start: the page has mounted and loaded the data folder before main runs; the
// game lives on after main returns, stepped by the browser's frame callback.
#include "app/AppOptions.h"
#include "app/Application.h"

#include <memory>

int main() {
    static std::unique_ptr<tilvo::Application> app;
    app = std::make_unique<tilvo::Application>(tilvo::AppOptions{});
    return app->Run();
}
