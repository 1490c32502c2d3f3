#include "SaveTool.h"

#include "engine/core/Log.h"

#include <iostream>

int main(int argc, char** argv) {
    // The tool reports in its own words; the library's log lines would only repeat them.
    tilvo::engine::Log::SetStderrEnabled(false);
    return tilvo::SaveTool::Run(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
