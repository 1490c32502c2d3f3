// libFuzzer target for the whole load path of a save: the input is an MS-NRBF payload (the seeds
// are real game saves, tests/data/saves/*.nrbf). It is encrypted as the game would, opened as the
// game opens a file, and a tree that decodes is put in place of the save file and loaded by the
// save manager (reconciled and rewritten). Whatever the manager then holds must be complete and
// must write and read back to the same tree. The raw input is also opened as an encrypted file.
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/serialization/AtomicFile.h"
#include "engine/serialization/Json.h"
#include "persistence/DeviceId.h"
#include "persistence/SaveManager.h"
#include "persistence/SerializationManager.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

using namespace tilvo;

namespace {

constexpr const char* FuzzDeviceId = "5b0c2f6e-3a1d-4e8b-9c7f-2d4a6b8e0f13";

std::filesystem::path& DataFolder() {
    static std::filesystem::path folder = std::filesystem::temp_directory_path() / ("tilvo-fuzz-load-" + std::to_string(::getpid()));
    return folder;
}

void RemoveDataFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(DataFolder(), ignored);
}

bool Setup() {
    engine::Log::SetStderrEnabled(false);
    engine::Clock::SetUtcNow([] { return engine::Ticks{638'700'000'000'000'000}; });
    std::filesystem::create_directories(DataFolder() / "saves");
    SaveManager::SetDataFolder(DataFolder());
    std::atexit(RemoveDataFolder);
    return true;
}

template <class Tree>
void CheckRewrite(const Tree& tree) {
    auto again = SerializationManager::Deserialize(SerializationManager::Serialize(tree));
    if (!again) __builtin_trap();
    auto* read = std::get_if<std::unique_ptr<Tree>>(&again.Value());
    if (read == nullptr || engine::ToJson(**read) != engine::ToJson(tree)) __builtin_trap();
}

void LoadThroughTheManager(const std::vector<std::uint8_t>& sealed, bool local) {
    const std::filesystem::path saves = DataFolder() / "saves";
    std::error_code ignored;
    std::filesystem::remove(saves / "tilvo.local.save", ignored);
    std::filesystem::remove(saves / "tilvo.remote.save", ignored);
    if (!engine::AtomicFile::Write(saves / (local ? "tilvo.local.save" : "tilvo.remote.save"), std::span<const std::uint8_t>(sealed))) return;
    SaveManager::ResetForTests();
    DeviceId::UseFixedId(FuzzDeviceId);
    SaveManager& manager = SaveManager::Current();
    const LocalData& localTree = manager.GetLocalData();
    const RemoteData& remoteTree = manager.GetRemoteData();
    // Reconciled trees are complete, whatever the file lacked.
    if (!localTree.Metadata || !localTree.Game || !localTree.Game->pieces || !localTree.Settings) __builtin_trap();
    if (!remoteTree.Metadata || !remoteTree.User || !remoteTree.User->gameStats || !remoteTree.Social) __builtin_trap();
    if (localTree.Game->boardId.empty() || remoteTree.User->LocalId.empty() || remoteTree.User->lastBoard.empty()) __builtin_trap();
    CheckRewrite(localTree);
    CheckRewrite(remoteTree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = Setup();
    (void)ready;
    const SerializationManager files;
    const std::span<const std::uint8_t> input(data, size);
    (void)files.Open(input);  // the input as a (damaged) file

    auto sealed = files.Encrypt(input);
    if (!sealed) return 0;
    auto opened = files.Open(sealed.Value());
    if (!opened) return 0;
    const bool local = std::holds_alternative<std::unique_ptr<LocalData>>(opened.Value());
    LoadThroughTheManager(sealed.Value(), local);
    return 0;
}
