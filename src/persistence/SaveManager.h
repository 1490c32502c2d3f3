// The one owner of the game's persistent state: the local tree and the account tree, held in
// memory for the whole run, loaded from their files on first use (Current) and written when a
// caller asks. Loading reconciles a save with the current version: older saves are discarded,
// missing parts are filled in, and the file is rewritten at once.
//
// Files: <data folder>/saves/tilvo.local.save and tilvo.remote.save, in the encrypted form of
// SerializationManager. The folders are set by the app (SetFolders); unset, they are the user's
// by the XDG rules (UserFolders::ForUser): the data folder $XDG_DATA_HOME/tilvo, else
// ~/.local/share/tilvo, else "tilvo-data" in the working folder.
//
// A save file that is there but cannot be read (damaged, not a regular file, too large, another
// tree) is moved aside before anything can overwrite it, as <file>.damaged-<UTC time> (the last
// DAMAGED_COPIES_KEPT of each file are kept), and that tree starts from its defaults; the game
// tells the player once (TakeDamagedNotice). So is a save folder that takes no writes (read-only,
// full): the first failed write of a run raises TakeUnsavedNotice, and the run goes on from memory.
// A restored game that breaks the rules is not restored. Temporaries a crash left in the save
// folder are removed before the first load.
//
// Writing costs an encryption and two syncs, and a frame may ask for the same tree many times
// (a theme list taken in one piece at a time). Inside a scene's frame a save is gathered: each
// tree asked for is written once, with what it then holds, at the end of that frame (so it is on
// disk before the frame ends), and the call returns true. Outside a frame it is written at once.
// A tree whose file already holds exactly it is not written again: its LastUpdate stays the one
// of the write that put it there.
#pragma once

#include "engine/core/Time.h"
#include "persistence/LocalData.h"
#include "persistence/RemoteData.h"
#include "persistence/UserFolders.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tilvo {

class SaveManager {
    // Lets Current() alone construct the manager while the constructor stays reachable for make_unique.
    class Token {
        friend class SaveManager;
        Token() = default;
    };

public:
    static constexpr std::string_view SAVE_NAME = "tilvo";  // base name of the save files
    static constexpr int DAMAGED_COPIES_KEPT = 3;

    static SaveManager& Current();  // created on first use, then Load(SAVE_NAME)

    static void SetFolders(UserFolders folders);              // the player's data, config and cache folders
    static void SetDataFolder(std::filesystem::path folder);  // all three in one folder
    static UserFolders GetFolders();
    static std::filesystem::path GetDataFolder();    // saves, device id
    static std::filesystem::path GetConfigFolder();  // comfort options
    // Where the game runs frames: takes a call for the end of the frame now running and returns
    // true, or returns false outside a frame (the save is then written at once). Set by the
    // game's composition; unset, every save is written at once.
    using FrameEnd = std::function<bool(std::function<void()> call)>;
    static void SetFrameEnd(FrameEnd frameEnd);
    static void ResetForTests();  // drops the instance (and the device id read); the next Current() loads again

    std::string GetSaveFolder() const;                // data folder + "/saves"
    std::string GetSavePath(std::string_view saveName);  // save folder + "/" + name + ".save"; creates the folder

    LocalData& GetLocalData() { return *_localData; }
    RemoteData& GetRemoteData() { return *_remoteData; }

    bool SaveLocalData(std::string_view saveName);   // stamps LastUpdate, writes <name>.local.save (when it changed)
    bool SaveRemoteData(std::string_view saveName);  // stamps LastUpdate, writes <name>.remote.save (when it changed)
    bool Save(std::string_view saveName);            // both, always both; true if both succeeded
    bool Load(std::string_view saveName);            // both, always both; true if both succeeded
    bool LoadLocalData(std::string_view saveName);   // false: no usable file, defaults stay
    bool LoadRemoteData(std::string_view saveName);
    bool RestoreRemoteData(std::string_view saveData);  // an account save as JSON text; false if unreadable

    bool ClearLocalData();   // memory only
    bool ClearRemoteData();  // memory only
    bool Clear();            // both trees reset, then written
    void SetUserError();     // flags the account in error and writes the account tree
    void ClearUserError();   // after every backend answer that reports success
    void Dump() const;       // the local tree

    // True once after a load moved a damaged save aside: the caller tells the player.
    bool TakeDamagedNotice() { return std::exchange(_damagedNotice, false); }
    const std::vector<std::string>& DamagedCopies() const { return _damagedCopies; }  // this run's, oldest first
    // True once, after the first write of the run that failed: the caller tells the player.
    bool TakeUnsavedNotice() { return std::exchange(_unsavedNotice, false); }

    explicit SaveManager(Token);  // only Current() makes one

private:
    enum class Tree { Local, Remote };
    bool Request(Tree tree, std::string_view saveName);  // now, or gathered until the frame's end
    bool Write(Tree tree, std::string_view saveName);    // unless the file holds the tree already
    void WriteGathered();
    // `absentFields`: the loaded root's fields its file lacked or held as null.
    void ResolveLocalData(std::unique_ptr<LocalData> load, const std::vector<std::string>& absentFields);
    void ResolveGame(std::unique_ptr<GameData> game);
    int MostPictures(const std::string& themeId) const;  // the most pictures a saved game of the theme can use
    void CheckRestoredGame();
    void ResolveRemoteData(std::unique_ptr<RemoteData> load);
    void ResolveUser(std::unique_ptr<UserData> user);
    void ResolveSocial(std::unique_ptr<SocialData> social) { _remoteData->Social = std::move(social); }
    void ResolveSettings(std::unique_ptr<SettingsData> settings) { _localData->Settings = std::move(settings); }
    void ResolveThemeLabels(std::vector<std::string> labels) { _localData->ThemeLabels = std::move(labels); }
    void ResolveThemes(std::vector<ThemeData> themes) { _localData->Themes = std::move(themes); }
    void ResolveScores(std::vector<ScoreData> scores) { _localData->Scores = std::move(scores); }
    bool SetAside(const std::string& path);  // the damaged file moved aside; false when there was none
    bool Written(bool written);              // notes a failed write for the notice; returns `written`
    SaveMetadata& LocalMetadata();
    SaveMetadata& RemoteMetadata();

    static inline std::unique_ptr<SaveManager> _current;
    static inline std::optional<UserFolders> _folders;
    static inline FrameEnd _frameEnd;

    std::unique_ptr<LocalData> _localData;
    std::unique_ptr<RemoteData> _remoteData;
    bool _damagedNotice = false;
    bool _unsavedNotice = false, _unsavedTold = false;
    std::vector<std::string> _damagedCopies;
    // The LastUpdate each file holds, as this run last wrote or read it (0: not known).
    engine::Ticks _localOnDisk = 0, _remoteOnDisk = 0;
    std::vector<std::pair<Tree, std::string>> _gathered;  // asked for in this frame, in order
    bool _gathering = false;                              // a write is due at the frame's end
};

}  // namespace tilvo
