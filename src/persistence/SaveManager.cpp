// [SECTION] the instance and its folders  [SECTION] saving  [SECTION] loading and resolving
// [SECTION] restoring and clearing  [SECTION] account errors and dumps
#include "persistence/SaveManager.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/serialization/AtomicFile.h"
#include "engine/serialization/Json.h"
#include "model/GameMaster.h"
#include "persistence/DeviceId.h"
#include "persistence/SerializationManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <system_error>

namespace tilvo {

using engine::Clock;
using engine::Log;

namespace {
// "20261223T104512Z" from ticks (100 ns since 0001-01-01 UTC).
std::string UtcStamp(engine::Ticks ticks) {
    // Whole seconds since 1970: the tick difference divided by the ticks per second, the fraction
    // dropped. 25,000,000 ticks past the epoch give 2, printed as 19700101T000002Z. The fixed
    // width makes the stamps sort by time as plain text, which SetAside depends on.
    const std::time_t seconds = static_cast<std::time_t>((ticks - engine::UnixEpochTicks) / engine::TicksPerSecond);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32]{};
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}
}  // namespace

// ---------------------------------------------------------------- [SECTION] the instance and its folders
SaveManager::SaveManager(Token)
    : _localData(std::make_unique<LocalData>()), _remoteData(std::make_unique<RemoteData>()) {}

// The first call does the whole start-up; later calls just return the instance. Load's result is
// ignored because false is also the normal answer of a first start, where the defaults stay in
// memory.
SaveManager& SaveManager::Current() {
    if (!_current) {
        // Stored before loading, so whatever the load touches already finds the instance.
        _current = std::make_unique<SaveManager>(Token{});
        const int stale = engine::AtomicFile::RemoveStaleTemporaries(_current->GetSaveFolder());
        if (stale > 0) Log::Info("SAVEMGR Removed {0} unfinished save writes", stale);
        _current->Load(SAVE_NAME);
    }
    return *_current;
}

void SaveManager::SetFolders(UserFolders folders) { _folders = std::move(folders); }
void SaveManager::SetFrameEnd(FrameEnd frameEnd) { _frameEnd = std::move(frameEnd); }

void SaveManager::SetDataFolder(std::filesystem::path folder) {
    if (folder.empty()) {
        _folders.reset();
    } else {
        _folders = UserFolders::InOne(folder);
    }
}

UserFolders SaveManager::GetFolders() { return _folders ? *_folders : UserFolders::ForUser(); }

std::filesystem::path SaveManager::GetDataFolder() { return GetFolders().data; }

std::filesystem::path SaveManager::GetConfigFolder() { return GetFolders().config; }

// The folder set by SetDataFolder stays, so a test that needs another one has to set it itself.
void SaveManager::ResetForTests() {
    _current.reset();
    DeviceId::ResetForTests();
}

std::string SaveManager::GetSaveFolder() const { return GetDataFolder().string() + "/saves"; }

// Callers add the tree suffix to the name first: "tilvo.local" gives <folder>/tilvo.local.save.
std::string SaveManager::GetSavePath(std::string_view saveName) {
    const std::string folder = GetSaveFolder();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        Log::Info("SAVEMGR *** Creating Save Path...");
        std::filesystem::create_directories(folder, error);
        if (error || !std::filesystem::is_directory(folder)) {
            Log::ErrorText("Error creating save path: " + folder);
            Log::ErrorText(error ? error.message() : std::string("not a folder"));
            // The bare file name in the working folder; the tree suffix keeps the two saves apart.
            return std::string(saveName) + ".save";
        }
    }
    return folder + "/" + std::string(saveName) + ".save";
}

// ---------------------------------------------------------------- [SECTION] saving
SaveMetadata& SaveManager::LocalMetadata() {
    // GetLocalData hands out the tree with its public pointers, so this one may be empty, while
    // stamping and the version check need a record.
    if (!_localData->Metadata) _localData->Metadata = std::make_unique<SaveMetadata>();
    return *_localData->Metadata;
}

SaveMetadata& SaveManager::RemoteMetadata() {
    if (!_remoteData->Metadata) _remoteData->Metadata = std::make_unique<SaveMetadata>();
    return *_remoteData->Metadata;
}

bool SaveManager::SaveLocalData(std::string_view saveName) {
    Log::InfoText("SaveManager saving " + std::string(saveName) + " local");
    return Request(Tree::Local, saveName);
}

bool SaveManager::SaveRemoteData(std::string_view saveName) {
    Log::InfoText("SaveManager saving " + std::string(saveName) + " remote");
    return Request(Tree::Remote, saveName);
}

bool SaveManager::Written(bool written) {
    // The first failure of the run is told to the player; the trees stay in memory either way.
    if (!written && !_unsavedTold) _unsavedNotice = _unsavedTold = true;
    return written;
}

bool SaveManager::Save(std::string_view saveName) {
    Log::InfoText("SaveManager saving " + std::string(saveName));
    // Held in variables, since joining the two calls with && would skip the account save after a
    // failed local one.
    const bool local = SaveLocalData(saveName);
    const bool remote = SaveRemoteData(saveName);
    return local && remote;
}

bool SaveManager::Request(Tree tree, std::string_view saveName) {
    if (!_gathering) {
        // The instance may be gone by the frame's end (tests reset it); its successor has nothing gathered.
        const auto writeGathered = [] {
            if (_current) _current->WriteGathered();
        };
        if (!_frameEnd || !_frameEnd(writeGathered)) return Write(tree, saveName);
        _gathering = true;
    }
    const bool known = std::any_of(_gathered.begin(), _gathered.end(), [&](const auto& g) { return g.first == tree && g.second == saveName; });
    if (!known) _gathered.emplace_back(tree, std::string(saveName));
    return true;
}

void SaveManager::WriteGathered() {
    _gathering = false;
    auto gathered = std::move(_gathered);
    _gathered.clear();
    for (const auto& [tree, saveName] : gathered) Write(tree, saveName);  // a failure is logged by the writer
}

bool SaveManager::Write(Tree tree, std::string_view saveName) {
    const bool local = tree == Tree::Local;
    const std::string path = GetSavePath(std::string(saveName) + (local ? ".local" : ".remote"));
    SaveMetadata& metadata = local ? LocalMetadata() : RemoteMetadata();
    engine::Ticks& onDisk = local ? _localOnDisk : _remoteOnDisk;
    SerializationManager serializer;
    auto holds = [&] { return local ? serializer.FileHolds(path, *_localData) : serializer.FileHolds(path, *_remoteData); };
    // With the stamp the file has, an unchanged tree serialises to the bytes already there.
    metadata.LastUpdate = onDisk;
    if (onDisk != 0 && holds()) return true;
    metadata.LastUpdate = Clock::UtcNowTicks();
    const bool written = local ? serializer.Save(path, *_localData) : serializer.Save(path, *_remoteData);
    if (written) onDisk = metadata.LastUpdate;
    return Written(written);
}

// ---------------------------------------------------------------- [SECTION] loading and resolving
bool SaveManager::Load(std::string_view saveName) {
    Log::InfoText("SaveManager loading save " + std::string(saveName));
    const bool local = LoadLocalData(saveName);
    const bool remote = LoadRemoteData(saveName);
    return local && remote;
}

bool SaveManager::LoadLocalData(std::string_view saveName) {
    const std::string path = GetSavePath(std::string(saveName) + ".local");
    try {
        SerializationManager files;
        SaveRecord record = files.Load(path);
        auto* loaded = std::get_if<std::unique_ptr<LocalData>>(&record);
        if (loaded == nullptr || !*loaded) {
            SetAside(path);
            return false;
        }
        if (!(*loaded)->Metadata) Log::Warning("No metadata found in local data...");
        _localOnDisk = (*loaded)->Metadata ? (*loaded)->Metadata->LastUpdate : 0;
        ResolveLocalData(std::move(*loaded), files.AbsentFields());
        SaveLocalData(SAVE_NAME);
        return true;
    } catch (const std::exception& error) {
        Log::Error("Error loading local save: {0}", error.what());
        Log::ErrorText(error.what());
        SetAside(path);
        return false;
    }
}

bool SaveManager::LoadRemoteData(std::string_view saveName) {
    const std::string path = GetSavePath(std::string(saveName) + ".remote");
    try {
        SaveRecord record = SerializationManager().Load(path);
        auto* loaded = std::get_if<std::unique_ptr<RemoteData>>(&record);
        if (loaded == nullptr || !*loaded) {
            SetAside(path);
            return false;
        }
        if (!(*loaded)->Metadata) Log::Warning("No metadata found in remote data...");
        _remoteOnDisk = (*loaded)->Metadata ? (*loaded)->Metadata->LastUpdate : 0;
        ResolveRemoteData(std::move(*loaded));
        SaveRemoteData(SAVE_NAME);
        return true;
    } catch (const std::exception& error) {
        Log::Error("Error loading remote save: {0}", error.what());
        Log::ErrorText(error.what());
        SetAside(path);
        return false;
    }
}

bool SaveManager::SetAside(const std::string& path) {
    std::error_code error;
    // Looks at a link itself, not at its target, so a link that points nowhere is moved aside as
    // well.
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::exists(status)) return false;  // no file yet: the first start
    const std::filesystem::path file(path);
    const std::string prefix = file.filename().string() + ".damaged-";
    std::string copy = path + ".damaged-" + UtcStamp(Clock::UtcNowTicks());
    // Two moves within one second would share a name, and the rename could replace the earlier
    // copy. The second gets the ending "Z-2", the third "Z-3".
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(copy, error)); ++n) {
        copy = path + ".damaged-" + UtcStamp(Clock::UtcNowTicks()) + "-" + std::to_string(n);
    }
    std::filesystem::rename(path, copy, error);
    if (error) {
        // It cannot be kept, so it must not be replaced either: every write of this tree fails
        // until someone looks at it, and the player still hears of it.
        Log::ErrorText("SAVEMGR Could not move the unreadable save " + path + " aside: " + error.message());
        _damagedNotice = true;
        return false;
    }
    Log::WarningText("SAVEMGR The save " + path + " could not be read; kept it as " + copy + " and starting afresh");
    _damagedNotice = true;
    _damagedCopies.push_back(copy);

    std::vector<std::filesystem::path> copies;
    // The fallback of GetSavePath is a bare file name without a parent, so its copies lie in the
    // working folder.
    const auto folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with(prefix)) copies.push_back(it->path());
    }
    // The stamps sort as they were made; the oldest go.
    std::sort(copies.begin(), copies.end());
    // Adding to i instead of subtracting from the unsigned size avoids wrapping below zero when
    // there are few copies. With 5 copies, i = 0 and 1 are removed and the 3 newest stay; with 3
    // or fewer nothing is removed.
    for (std::size_t i = 0; i + DAMAGED_COPIES_KEPT < copies.size(); ++i) {
        // A copy that cannot be removed stays in the folder and is tried again the next time a
        // save is set aside.
        std::error_code ignored;
        std::filesystem::remove(copies[i], ignored);
    }
    return true;
}

void SaveManager::ResolveLocalData(std::unique_ptr<LocalData> load, const std::vector<std::string>& absentFields) {
    if (!load->Metadata) {
        Log::Warning("No metadata found in save!!");
    } else {
        if (load->Metadata->Version < LocalMetadata().Version) {
            // The defaults stay; the caller's write replaces the old file with them.
            Log::Info("SAVEMANAGER OLD Metadata Version found; Clearing Save...");
            return;
        }
        if (load->Metadata->CreationDate != 0) LocalMetadata().CreationDate = load->Metadata->CreationDate;
    }
    if (load->Game) {
        ResolveGame(std::move(load->Game));
    } else {
        Log::Warning("No game data found...");
    }
    if (load->Settings) {
        ResolveSettings(std::move(load->Settings));
    } else {
        Log::Warning("No settings data found...");
    }
    // A list the file lacks (or holds as null) reads as empty; the in-memory one stays then.
    const auto absent = [&](std::string_view field) {
        return std::find(absentFields.begin(), absentFields.end(), field) != absentFields.end();
    };
    if (absent("ThemeLabels")) {
        Log::Warning("No theme labels found...");
    } else {
        ResolveThemeLabels(std::move(load->ThemeLabels));
    }
    if (absent("Themes")) {
        Log::Warning("No local themes found...");
    } else {
        ResolveThemes(std::move(load->Themes));
    }
    CheckRestoredGame();  // against the catalogue just taken
    // Results that could not be sent are kept across restarts too, or they would be lost.
    ResolveScores(std::move(load->Scores));
    // A save from before the daily deal has neither; the fresh ones stay.
    if (load->Daily) _localData->Daily = std::move(load->Daily);
    if (load->DailyGame && load->DailyGame->pieces && !load->DailyGame->boardId.empty()) {
        if (const std::string broken = load->DailyGame->RuleBreak(MostPictures(load->DailyGame->themeId)); !broken.empty()) {
            Log::WarningText("SAVEMGR The saved daily game breaks the rules (" + broken + "); dropping it");
            _localData->Daily->gameDate.clear();
        } else {
            _localData->DailyGame = std::move(load->DailyGame);
        }
    }
}

void SaveManager::ResolveGame(std::unique_ptr<GameData> game) {
    _localData->Game = std::move(game);
    if (!_localData->Game->pieces) {
        Log::Info("Creating piece data");
        _localData->Game->pieces = std::make_unique<PieceMap>();
    }
    if (_localData->Game->boardId.empty()) _localData->Game->Reset();
}

int SaveManager::MostPictures(const std::string& themeId) const {
    // By the catalogue saved beside the game: the theme's own count, else the largest any theme
    // has (another may stand in for one that is gone).
    int themePictures = 0;
    for (const ThemeData& theme : _localData->Themes) {
        if (theme.themeId == themeId && theme.pictureCount > 0) return theme.pictureCount;
        themePictures = std::max(themePictures, theme.pictureCount);
    }
    return themePictures;
}

void SaveManager::CheckRestoredGame() {
    const int themePictures = MostPictures(_localData->Game->themeId);
    // A record no game can reach would play on for ever or show nonsense; the statistics, in the
    // account tree, are not touched.
    if (const std::string broken = _localData->Game->RuleBreak(themePictures); !broken.empty()) {
        Log::WarningText("SAVEMGR The saved game breaks the rules (" + broken + "); starting afresh");
        _localData->Game->Reset();
    }
}

void SaveManager::ResolveRemoteData(std::unique_ptr<RemoteData> load) {
    if (!load->Metadata) {
        Log::Warning("No metadata found in remote save!!");
    } else {
        if (load->Metadata->Version < RemoteMetadata().Version) {
            Log::Info("SAVEMANAGER OLD Metadata Version found; Clearing Save...");
            return;
        }
        if (load->Metadata->CreationDate != 0) RemoteMetadata().CreationDate = load->Metadata->CreationDate;
    }
    if (load->User) {
        ResolveUser(std::move(load->User));
        // Logged after ResolveUser, which fills in an empty LocalId, and masked because it is the
        // account's login id.
        Log::InfoText("REUSING user with ID " + engine::MaskLocalId(_remoteData->User->LocalId));
    } else {
        Log::Warning("No user data found...");
    }
    if (load->Social) {
        ResolveSocial(std::move(load->Social));
    } else {
        Log::Warning("No social data found...");
    }
    SaveRemoteData(SAVE_NAME);
}

void SaveManager::ResolveUser(std::unique_ptr<UserData> user) {
    _remoteData->User = std::move(user);
    // Bound after the assignment, because that destroys the former UserData and would leave an
    // earlier reference dangling. The gaps below are filled only where the save left them empty.
    UserData& current = *_remoteData->User;
    if (current.LocalId.empty()) current.LocalId = UserData::GetLocalId();
    if (current.lastBoard.empty()) current.lastBoard = GameMaster::GetStartingBoard();
    if (!current.gameStats) current.ResetStatsData();
}

// ---------------------------------------------------------------- [SECTION] restoring and clearing
bool SaveManager::RestoreRemoteData(std::string_view saveData) {
    // Parsed in full before anything is touched, so unreadable text leaves both the memory and the
    // file as they were.
    auto parsed = engine::FromJson<RemoteData>(saveData);
    if (!parsed) {
        Log::WarningText("SAVEMGR Cannot restore remote data: " + SerializationManager::JsonErrorForLog(parsed.Error()));
        return false;
    }
    ResolveRemoteData(parsed.TakeValue());
    SaveRemoteData(SAVE_NAME);
    return true;
}

bool SaveManager::ClearLocalData() {
    _localData->Reset();
    return true;
}

bool SaveManager::ClearRemoteData() {
    _remoteData->Reset();
    return true;
}

bool SaveManager::Clear() {
    // Memory is reset before the write, so after a failed Save the trees are cleared while a file
    // on disk may still hold the old data.
    ClearLocalData();
    ClearRemoteData();
    return Save(SAVE_NAME);
}

// ---------------------------------------------------------------- [SECTION] account errors and dumps
void SaveManager::SetUserError() {
    // The flag lives in the user record; without one there is nothing to mark, yet the tree is
    // still written.
    if (_remoteData->User) _remoteData->User->error = true;
    SaveRemoteData(SAVE_NAME);
}

void SaveManager::ClearUserError() {
    if (_remoteData->User) _remoteData->User->error = false;
    SaveRemoteData(SAVE_NAME);
}

void SaveManager::Dump() const { _localData->Dump(); }

}  // namespace tilvo
