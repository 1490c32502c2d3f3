// The theme catalogue: every theme the player can choose, merged by id from the loaded theme
// assets and the backend's theme list, kept as records in the local save.
#pragma once

#include "engine/scene/Component.h"
#include "engine/services/AssetLoader.h"
#include "assets/ThemeData.h"
#include "backend/ApiData.h"
#include "assets/ThemeSO.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tilvo {

class BoardCatalogue;
class BoardSO;
class ScreenManager;
class WebHelper;

class ThemeManager : public engine::Component {
public:
    // Whether a theme is on the device, as the player is shown it.
    struct Availability {
        enum class States { Ready, Downloading, NotDownloaded, Unavailable };
        States State = States::NotDownloaded;
        float Fraction = 0;        // Downloading: how far its group's download has come, 0..1
        bool Installing = false;   // Downloading: the files are here and being read
        bool Unreachable = false;  // Unavailable: the download host could not be reached
    };

    std::shared_ptr<const BoardCatalogue> boards;  // handed over by the scene composition
    WebHelper* webHelper = nullptr;          // looked up at start-up; carries the theme list request
    ScreenManager* screenManager = nullptr;  // looked up at start-up; shows the error message box
    std::map<std::string, std::shared_ptr<ThemeSO>> ThemesSO;  // loaded this run; never saved

    void CollectThemes();
    void RetrieveThemeList();
    void RealStart();
    void DownloadTheme(const std::string& label);
    void AddThemeLabel(const std::string& label);
    void AddThemeSO(std::shared_ptr<ThemeSO> themeSO);
    void ClearLocalThemeList();
    bool IsThemeInLocalData(const std::string& themeId) const;
    bool UpdateTheme(const ApiData::ThemeItem& item);
    bool UpdateTheme(const ThemeSO& themeSO);
    bool HasThemeData(const std::string& themeId) const;
    ThemeData* GetThemeData(const std::string& themeId);
    std::shared_ptr<ThemeSO> GetThemeSO(const std::string& themeId) const;
    std::optional<std::string> GetThemeName(const std::string& themeId);
    std::vector<ThemeData>& GetThemeList();
    std::vector<std::string> GetValidThemes(const BoardSO& board, const std::string& mode);
    int PictureCount(const ThemeData& theme) const;  // the loaded asset's count, else the record's
    std::vector<std::string> GetValidThemes(const std::string& boardId, const std::string& mode);
    // The loaded theme `themeId` when it has at least `pictures` pictures; null otherwise. What a
    // new game is dealt from: the theme the player picked, or none.
    std::shared_ptr<ThemeSO> GetPlayableThemeSO(const std::string& themeId, int pictures) const;
    // For a saved game whose theme is gone or too small now: `themeId`, else the default theme,
    // else the first valid theme for the board (with a warning); null when none.
    std::shared_ptr<ThemeSO> GetStandInThemeSO(const BoardSO& board, const std::string& themeId, int pictures);

    Availability GetAvailability(const std::string& themeId) const;
    // Starts the download of the theme's group unless it is here or on its way; false when the
    // theme is not on its way afterwards (it is here, or it has no group to come from).
    bool FetchTheme(const std::string& themeId);
    // The catalogue's themes that are not on the device, in catalogue order.
    std::vector<std::string> GetMissingThemes() const;

    // The loader's asset as a theme asset: pictures and thumbnail as textures.
    static std::shared_ptr<ThemeSO> ThemeFromAsset(engine::LoadedAsset& asset);

    // At most this many themes of the server's list are taken, and at most this many asset groups
    // asked for: the game ships nine themes in three groups.
    static constexpr std::size_t MAX_THEMES = 128;
    static constexpr std::size_t MAX_GROUPS = 16;

protected:
    void Awake() override;

private:
    void MergeThemeList(bool error, const std::string& text);
    // A record made anew from the backend's list stays downloaded when its theme is loaded this
    // run (marked from the asset at once), or its group, the one it came with last run, is on its way.
    void KeepDownloaded(ThemeData& record, const std::vector<ThemeData>& previous) const;
    ThemeData* FindRecord(const std::string& themeId);
    const ThemeData* FindRecord(const std::string& themeId) const;
    void OnGroupProgress(const engine::GroupProgress& progress);
    static void SaveLocal();

    std::map<std::string, engine::GroupProgress> _groups;  // each group's last report this run, by label
};

}  // namespace tilvo
