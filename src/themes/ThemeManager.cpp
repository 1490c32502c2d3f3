/*
 * Keeps the theme catalogue in two places: the records in the local save, and the loaded theme
 * assets in ThemesSO, keyed by theme id. RealStart asks the asset loader for the saved groups and
 * then the server for its list, which replaces the records and requests the groups still needed.
 * An arriving asset enters ThemesSO first and then updates or creates its record. The last
 * progress reported for a group stays in _groups, and availability is worked out from ThemesSO,
 * the loader's own state and that progress, in this order.
 */
#include "themes/ThemeManager.h"

#include "assets/BoardCatalogue.h"
#include "backend/TilvoApi.h"
#include "backend/TilvoUtilities.h"
#include "backend/WebHelper.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/serialization/Json.h"
#include "engine/services/AssetLoader.h"
#include "model/GameMaster.h"
#include "persistence/SaveManager.h"
#include "ui/ScreenManager.h"

#include <algorithm>

namespace tilvo {

using engine::Log;

void ThemeManager::Awake() {
    Log::Info("THEMEMGR AWAKE...");
    screenManager = GetScene().FindObjectOfType<ScreenManager>(true);
    webHelper = GetScene().FindObjectOfType<WebHelper>(true);
}

void ThemeManager::SaveLocal() { SaveManager::Current().SaveLocalData(SaveManager::SAVE_NAME); }

std::vector<ThemeData>& ThemeManager::GetThemeList() { return SaveManager::Current().GetLocalData().Themes; }

// Returns a pointer into the saved list itself, so it holds only until the list grows, is cleared
// or is replaced by a merge. Null means no record has the id.
ThemeData* ThemeManager::FindRecord(const std::string& themeId) {
    auto& themes = GetThemeList();
    const auto it = std::find_if(themes.begin(), themes.end(), [&](const ThemeData& t) { return t.themeId == themeId; });
    return it == themes.end() ? nullptr : &*it;
}

const ThemeData* ThemeManager::FindRecord(const std::string& themeId) const {
    const auto& themes = SaveManager::Current().GetLocalData().Themes;
    const auto it = std::find_if(themes.begin(), themes.end(), [&](const ThemeData& t) { return t.themeId == themeId; });
    return it == themes.end() ? nullptr : &*it;
}

// The built-in label goes in first, so a save without labels still loads one group. AddThemeLabel
// refuses duplicates, so on later runs the label is not loaded twice.
void ThemeManager::CollectThemes() {
    AddThemeLabel(std::string(GameMaster::THMES_LABEL_BUILTIN));
    const auto labels = SaveManager::Current().GetLocalData().ThemeLabels;  // a copy: loading adds labels
    for (const auto& label : labels) DownloadTheme(label);
}

void ThemeManager::RetrieveThemeList() {
    Log::Info("THEMEMGR Retrieving themes from server...");
    if (!webHelper) {
        Log::Warning("THEMEMGR No WebHelper in the scene; the saved catalogue stays in use");
        return;
    }
    // The reply may come after this component is gone, so the callback holds a handle and looks
    // the manager up on arrival instead of capturing this.
    const auto self = GetHandleAs<ThemeManager>();
    webHelper->StartRoutine(webHelper->InternalGet(TilvoApi::Current().Endpoint() + "/themes", "", [self](bool error, const std::string& text) {
        if (ThemeManager* manager = self.Get()) manager->MergeThemeList(error, text);
    }));
}

// Replaces the saved records with the server's list. An error, an unreadable reply or an empty
// list returns before anything is cleared, so the previous catalogue stays in use.
void ThemeManager::MergeThemeList(bool error, const std::string& text) {
    if (TilvoUtilities::CheckError(error, text, "Theme list retrieved", "Failed to retrieve theme list")) {
        if (screenManager) screenManager->PushMessageBox("ERROR", "Failed to connect to the server.\nPlease try again later.", nullptr);
        return;
    }
    const auto reply = engine::FromJson<ApiData::ThemeListResponse>(text);
    if (!reply || reply.Value()->themes.empty()) {
        Log::Warning("THEMEMGR NO themes in response from server...");
        return;
    }
    // The list is merged in memory and the local save written once at the end: a save a theme
    // is thousands of encrypted, synced writes for a long list. A list longer than any catalogue
    // is cut, and so are the groups it asks for.
    const std::vector<ApiData::ThemeItem>& themes = reply.Value()->themes;
    // This only reports the excess; the cut itself is the bound of the loop below.
    if (themes.size() > MAX_THEMES) {
        Log::Warning("THEMEMGR The server listed {0} themes; taking the first {1}", themes.size(), MAX_THEMES);
    }
    Log::Info("THEMEMGR Clearing current theme list...");
    // The old records are kept until the merge ends because KeepDownloaded compares against them.
    // The clear that follows is needed since a moved-from vector has no guaranteed content.
    // Pointers obtained earlier from FindRecord die with this local when the function returns.
    const std::vector<ThemeData> previous = std::move(GetThemeList());
    GetThemeList().clear();
    for (std::size_t i = 0; i < std::min(themes.size(), MAX_THEMES); ++i) {
        const ApiData::ThemeItem& item = themes[i];
        Log::InfoText("THEMEMGR Got theme " + item.themeId + " from server");
        // Updating in place keeps ids unique. FindRecord stops at the first match, so a second
        // record with the same id could never be reached.
        if (ThemeData* record = FindRecord(item.themeId)) {  // an id the answer repeats
            record->Update(item);
            continue;
        }
        Log::InfoText("THEMEMGR SRV Adding " + item.themeId + " to local data...");
        // The reference from emplace_back is used up within this statement, because the next
        // insertion may move the records.
        KeepDownloaded(GetThemeList().emplace_back(item), previous);
    }
    SaveLocal();
    // Every listed theme becomes playable once its group is loaded; each group is asked for once.
    std::vector<std::string> labels;
    for (const ThemeData& theme : GetThemeList())
        if (!theme.downloaded && std::find(labels.begin(), labels.end(), theme.label) == labels.end()) labels.push_back(theme.label);
    // A group beyond the cut gets no entry in _groups here, so unless it was asked for earlier its
    // themes read as NotDownloaded and FetchTheme can still request it.
    if (labels.size() > MAX_GROUPS) {
        Log::Warning("THEMEMGR The server's themes name {0} asset groups; asking for the first {1}", labels.size(), MAX_GROUPS);
        labels.resize(MAX_GROUPS);
    }
    for (const auto& label : labels) DownloadTheme(label);
}

// Carries over what is known about a theme into its fresh record. A loaded asset wins; otherwise
// the old mark survives only if the label is unchanged and the loader is still loading that group.
// If a theme moved from group "a" to group "b", the mark is dropped and the merge can ask for "b".
void ThemeManager::KeepDownloaded(ThemeData& record, const std::vector<ThemeData>& previous) const {
    // Marking a theme again as its group arrives (once more) would be a save a theme, each in a
    // frame of its own, and a second load of a group already here or on its way.
    if (const auto loaded = ThemesSO.find(record.themeId); loaded != ThemesSO.end() && loaded->second) {
        record.Update(*loaded->second);
        return;
    }
    const auto* loader = engine::AssetLoader::Current();
    const auto before = std::find_if(previous.begin(), previous.end(), [&](const ThemeData& t) { return t.themeId == record.themeId; });
    if (before == previous.end() || !before->downloaded || before->label != record.label || !loader || !loader->Loading(record.label)) return;
    record.downloaded = true;  // its asset marks it again on arrival; until then, what the last run had
    record.pictureCount = before->pictureCount;
}

// The saved groups are requested before the server's list, so they can already be loading when the
// reply is merged, which is what KeepDownloaded tests. They also load when the server does not
// answer.
void ThemeManager::RealStart() {
    CollectThemes();
    RetrieveThemeList();
}

// Builds a theme from the asset's manifest and pictures. A missing name falls back to the asset
// name, while a missing id stays empty and makes the load callback in DownloadTheme drop the
// theme. The thumbnail is moved out, so the caller must not read it from the asset afterwards.
std::shared_ptr<ThemeSO> ThemeManager::ThemeFromAsset(engine::LoadedAsset& asset) {
    auto theme = std::make_shared<ThemeSO>();
    theme->AssetName = asset.Name;
    theme->ThemeId = asset.Manifest.value("themeId", "");
    theme->Name = asset.Manifest.value("name", asset.Name);
    theme->Description = asset.Manifest.value("description", "");
    // Pictures decode when a board first draws them, not the whole catalogue at start-up.
    for (std::size_t i = 0; i < asset.Pictures.size(); ++i) {
        const engine::EncodedPicture& picture = asset.Pictures[i];
        // The picture is captured by value because decoding runs after this function has returned,
        // when a reference into the asset could dangle. Texture names count from zero: the third
        // picture of "cats" is "cats/2".
        theme->Pictures.push_back(engine::Texture::Deferred(theme->ThemeId + "/" + std::to_string(i), picture.Width, picture.Height,
                                                            [picture] { return picture.Decode(); }));
    }
    if (!asset.Thumbnail.Empty()) theme->Thumbnail = engine::Texture::Create(theme->ThemeId + "/thumbnail", std::move(asset.Thumbnail));
    return theme;
}

void ThemeManager::DownloadTheme(const std::string& label) {
    auto* loader = engine::AssetLoader::Current();
    if (!loader) return;
    // Set before LoadLabel, so a progress report made during that call is not overwritten by this
    // initial state. On a retry it also replaces an earlier Failed stage.
    _groups[label] = engine::GroupProgress{.Label = label, .Stage = engine::GroupProgress::Stages::Downloading};
    const auto self = GetHandleAs<ThemeManager>();
    loader->LoadLabel(
        label,
        [self, label](engine::LoadedAsset& asset) {
            ThemeManager* manager = self.Get();
            if (!manager) return;
            auto theme = ThemeFromAsset(asset);
            if (theme->ThemeId.empty()) return;
            Log::InfoText("THEMEMGR Remote Theme " + label + "/" + theme->ThemeId + " loaded");
            manager->AddThemeSO(std::move(theme));
            // The label is saved only once a theme with an id has arrived from the group, and
            // CollectThemes then requests it on the next run.
            manager->AddThemeLabel(label);
        },
        [self](const engine::GroupProgress& progress) {
            if (ThemeManager* manager = self.Get()) manager->OnGroupProgress(progress);
        });
}

// Each report replaces the previous one whole. The final stage stays stored after loading ends,
// and GetAvailability uses it to tell a failed group from one never requested.
void ThemeManager::OnGroupProgress(const engine::GroupProgress& progress) {
    _groups[progress.Label] = progress;
    if (progress.Stage == engine::GroupProgress::Stages::Failed)
        Log::WarningText("THEMEMGR Group " + progress.Label + " cannot be had now" + (progress.Unreachable ? " (no connection)" : ""));
}

ThemeManager::Availability ThemeManager::GetAvailability(const std::string& themeId) const {
    using States = Availability::States;
    // A loaded theme is Ready whatever became of its group, for instance when a later request for
    // the same group failed.
    if (const auto loaded = ThemesSO.find(themeId); loaded != ThemesSO.end() && loaded->second) return {.State = States::Ready};
    const ThemeData* record = FindRecord(themeId);
    // An id without a record gets an empty label and so takes the same path as a record that has
    // no group.
    const std::string label = record ? record->label : "";
    const auto* loader = engine::AssetLoader::Current();
    if (label.empty()) {
        // Known from a data asset of an earlier run: it comes back with whatever group held it.
        if (loader && loader->Busy()) return {.State = States::Downloading, .Installing = true};
        return {.State = States::Unavailable};
    }
    const auto group = _groups.find(label);
    // The loader's own state outranks the stored stage: a group stored as Failed but loading again
    // reads as Downloading.
    if (loader && loader->Loading(label)) {
        if (group == _groups.end()) return {.State = States::Downloading};
        return {.State = States::Downloading,
                .Fraction = group->second.Fraction(),
                .Installing = group->second.Stage == engine::GroupProgress::Stages::Loading};
    }
    if (group == _groups.end()) return {.State = States::NotDownloaded};
    switch (group->second.Stage) {
        case engine::GroupProgress::Stages::Failed: return {.State = States::Unavailable, .Unreachable = group->second.Unreachable};
        case engine::GroupProgress::Stages::Done: return {.State = States::Unavailable};  // the group came without it
        default: return {.State = States::NotDownloaded};  // asked of a loader that is gone
    }
}

// Returns true only if a download is under way when the call ends. A Ready theme gives false
// because there is nothing to wait for, and an Unavailable one with a label is requested again,
// which is how a failed group is retried.
bool ThemeManager::FetchTheme(const std::string& themeId) {
    const Availability availability = GetAvailability(themeId);
    if (availability.State == Availability::States::Ready) return false;
    if (availability.State == Availability::States::Downloading) return true;
    const ThemeData* record = FindRecord(themeId);
    if (!record || record->label.empty() || !engine::AssetLoader::Current()) {
        Log::WarningText("THEMEMGR Theme " + themeId + " has no group to download");
        return false;
    }
    Log::InfoText("THEMEMGR Downloading " + themeId + " with group " + record->label);
    DownloadTheme(record->label);
    // Asked again rather than assumed, since the request may already have ended or been refused by
    // now.
    return GetAvailability(themeId).State == Availability::States::Downloading;
}

// Lists themes being downloaded and those that cannot be had as well, since anything but Ready
// counts as missing.
std::vector<std::string> ThemeManager::GetMissingThemes() const {
    std::vector<std::string> ids;
    for (const ThemeData& theme : SaveManager::Current().GetLocalData().Themes)
        if (GetAvailability(theme.themeId).State != Availability::States::Ready) ids.push_back(theme.themeId);
    return ids;
}

void ThemeManager::AddThemeLabel(const std::string& label) {
    auto& labels = SaveManager::Current().GetLocalData().ThemeLabels;
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(label);
    SaveLocal();
}

// Needs a non-null theme. A second asset with the same id replaces the entry, while holders of the
// earlier shared pointer keep that object alive.
void ThemeManager::AddThemeSO(std::shared_ptr<ThemeSO> themeSO) {
    const std::string id = themeSO->ThemeId;
    ThemesSO[id] = themeSO;
    if (IsThemeInLocalData(id)) {
        UpdateTheme(*themeSO);
        return;
    }
    Log::InfoText("THEMEMGR SO Adding " + id + " to local data...");
    GetThemeList().emplace_back(*themeSO);
    SaveLocal();
}

// Clears the records only: loaded assets and saved labels stay. Pointers from GetThemeData are
// invalid afterwards.
void ThemeManager::ClearLocalThemeList() {
    Log::Info("THEMEMGR Clearing current theme list...");
    GetThemeList().clear();
    SaveLocal();
}

bool ThemeManager::IsThemeInLocalData(const std::string& themeId) const {
    Log::InfoText("THEMEMGR Checking for " + themeId + " in local data...");
    const auto& themes = SaveManager::Current().GetLocalData().Themes;
    const bool found = std::any_of(themes.begin(), themes.end(), [&](const ThemeData& t) { return t.themeId == themeId; });
    Log::InfoText("THEMEMGR " + themeId + (found ? " FOUND in local data..." : " NOT FOUND in local data..."));
    return found;
}

// Changes an existing record only; for an unknown id it returns false and writes no save.
bool ThemeManager::UpdateTheme(const ApiData::ThemeItem& item) {
    ThemeData* record = FindRecord(item.themeId);
    if (!record) return false;
    record->Update(item);
    SaveLocal();
    return true;
}

bool ThemeManager::UpdateTheme(const ThemeSO& themeSO) {
    ThemeData* record = FindRecord(themeSO.ThemeId);
    if (!record) return false;
    record->Update(themeSO);
    SaveLocal();
    return true;
}

bool ThemeManager::HasThemeData(const std::string& themeId) const {
    const auto& themes = SaveManager::Current().GetLocalData().Themes;
    return std::any_of(themes.begin(), themes.end(), [&](const ThemeData& t) { return t.themeId == themeId; });
}

ThemeData* ThemeManager::GetThemeData(const std::string& themeId) {
    if (ThemeData* record = FindRecord(themeId)) return record;
    Log::WarningText("THEMEMGR NO ThemeData found for " + themeId);
    return nullptr;
}

std::shared_ptr<ThemeSO> ThemeManager::GetThemeSO(const std::string& themeId) const {
    const auto it = ThemesSO.find(themeId);
    if (it != ThemesSO.end()) return it->second;
    Log::WarningText("THEMEMGR NO ThemeSO found for " + themeId);
    return nullptr;
}

std::optional<std::string> ThemeManager::GetThemeName(const std::string& themeId) {
    const ThemeData* record = GetThemeData(themeId);
    return record ? std::optional<std::string>(record->name) : std::nullopt;
}

int ThemeManager::PictureCount(const ThemeData& theme) const {
    // The record may still carry the backend's count, or one saved from older content; once
    // the theme's pictures are loaded, they are what a board is dealt from.
    const auto loaded = ThemesSO.find(theme.themeId);
    // With 48 in the record but 20 pictures loaded, the answer is 20.
    return loaded != ThemesSO.end() && loaded->second ? loaded->second->PictureCount() : theme.pictureCount;
}

// Judges by picture count alone, so themes not yet on the device are listed too, and one absent
// from the server's list is merely logged. An exact fit passes: a board with a match count of 12
// accepts 12 pictures and skips 11.
std::vector<std::string> ThemeManager::GetValidThemes(const BoardSO& board, const std::string& /*mode*/) {
    std::vector<std::string> ids;
    for (const ThemeData& theme : GetThemeList()) {
        if (!theme.inServerList) Log::InfoText("THEMEMGR Theme " + theme.themeId + " NOT enabled/received from server;");
        if (PictureCount(theme) < board.MatchCount()) {
            Log::Info("THEMEMGR Theme {0} NOT HAVE enough pictures; board needs {1}", theme.themeId, board.MatchCount());
            continue;
        }
        Log::InfoText("THEMEMGR Adding " + theme.themeId + " to list");
        ids.push_back(theme.themeId);
    }
    // Sorting by id makes the order independent of the order in which records were added.
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string> ThemeManager::GetValidThemes(const std::string& boardId, const std::string& mode) {
    const BoardSO* board = boards ? boards->FindOrFirst(boardId) : nullptr;
    if (!board) return {};
    return GetValidThemes(*board, mode);
}

// Null covers an unknown id, an empty entry and too few pictures alike. It logs nothing, so
// GetStandInThemeSO can probe many ids with it.
std::shared_ptr<ThemeSO> ThemeManager::GetPlayableThemeSO(const std::string& themeId, int pictures) const {
    const auto loaded = ThemesSO.find(themeId);
    return loaded != ThemesSO.end() && loaded->second && loaded->second->PictureCount() >= pictures ? loaded->second : nullptr;
}

// Tries the wanted theme, then the default, then the board's valid themes in id order, and returns
// the first that is loaded with enough pictures. For 18 pictures, a default with 12 is passed
// over, as is "a" if not loaded, and "b" with 24 is played. Callers must handle null, returned
// when nothing fits.
std::shared_ptr<ThemeSO> ThemeManager::GetStandInThemeSO(const BoardSO& board, const std::string& themeId, int pictures) {
    const auto fits = [&](const std::string& id) { return GetPlayableThemeSO(id, pictures); };
    if (auto wanted = fits(themeId)) return wanted;
    std::vector<std::string> candidates{GameSettings::Current().default_theme_id};
    for (std::string& id : GetValidThemes(board, GameMaster::GetStartingMode())) candidates.push_back(std::move(id));
    for (const std::string& id : candidates) {
        if (auto fallback = fits(id)) {
            Log::Warning("THEMEMGR Theme {0} cannot deal board {1}; playing {2}", themeId, board.BoardId, id);
            return fallback;
        }
    }
    Log::Error("THEMEMGR No loaded theme has the {0} pictures board {1} needs", pictures, board.BoardId);
    return nullptr;
}

}  // namespace tilvo
