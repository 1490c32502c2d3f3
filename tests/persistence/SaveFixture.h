// Every persistence test runs in its own data folder with a fixed clock, and starts with no
// save manager, so Current() behaves as at a fresh start of the game.
#pragma once

#include "engine/core/Time.h"
#include "model/GameMaster.h"
#include "persistence/SaveManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace tilvo::testing {

inline constexpr engine::Ticks FixedNow = 638'700'000'000'000'000;  // late 2024

class SaveFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name) {
            if (c == '/') c = '_';
        }
        _folder = std::filesystem::temp_directory_path() /
                  ("tilvo-persist-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + name);
        std::filesystem::remove_all(_folder);
        std::filesystem::create_directories(_folder);
        SaveManager::SetDataFolder(_folder);
        SaveManager::ResetForTests();
        GameMaster::RestoreBuiltInSettings();
        SetNow(FixedNow);
    }
    void TearDown() override {
        SaveManager::ResetForTests();
        engine::Clock::SetUtcNow(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }

    static void SetNow(engine::Ticks now) {
        engine::Clock::SetUtcNow([now] { return now; });
    }
    // A restart of the game: the next Current() loads the files again.
    static SaveManager& Restart() {
        SaveManager::ResetForTests();
        return SaveManager::Current();
    }

    std::filesystem::path SavesFolder() const { return _folder / "saves"; }
    std::string LocalPath() const { return (SavesFolder() / "tilvo.local.save").string(); }
    std::string RemotePath() const { return (SavesFolder() / "tilvo.remote.save").string(); }
    const std::filesystem::path& Folder() const { return _folder; }

private:
    std::filesystem::path _folder;
};

}  // namespace tilvo::testing
