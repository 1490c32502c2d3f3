// Where the player chooses the board and the picture theme of a new game: a fixed row of board
// entries (child i of BoardsRoot shows Boards[i]) and a scrolling list of the themes with
// enough pictures for the active board, each with its thumbnail and name. It opens on the
// player's last choice (a first game on the first-game board); the Start button's handler reads
// the active board and theme from here.
// Each theme entry shows whether the theme is on the device (a dimmed thumbnail, a badge and a
// caption for one that is not, a bar while its download runs); tapping one that is not here
// starts its download, and Start waits, telling the player why, until the theme is here.
#pragma once

#include "assets/BoardSO.h"
#include "engine/render/Texture.h"
#include "engine/scene/Handle.h"
#include "engine/scene/MathTypes.h"
#include "ui/BaseScreen.h"

#include <memory>
#include <string>
#include <vector>

namespace tilvo {

namespace engine {
class Button;
class GameObject;
class ScrollView;
class TextLabel;
class UiImage;
class Transform;
}  // namespace engine

class ScreenManager;
class ThemeData;
class ThemeManager;
class UIPanel;

class SelectionScreen2 : public BaseScreen {
public:
    // Authored with the scene.
    std::vector<std::shared_ptr<BoardSO>> Boards;  // in display order
    engine::RectTransform* BoardsRoot = nullptr;
    engine::Color ActiveColor{0, 1, 0, 1};
    engine::Color InactiveColor{1, 0.92156863f, 0.015686275f, 1};
    engine::TexturePtr DefaultThumbnail;  // for a theme whose pictures are not downloaded yet
    engine::ScrollView* themesScrollRect = nullptr;
    engine::RectTransform* themesScrollableContent = nullptr;  // its children are the theme entries
    engine::Button* StartButton = nullptr;
    // The board a player with no statistics yet finds chosen (the tutorial); empty: the last
    // choice for everyone. Once the player has played, the last choice is what opens.
    std::string FirstGameBoard;
    // A theme entry's further children, each optional: "Status" (a caption under the name),
    // "Shade" (over the thumbnail while the theme is not here), "Badge" (an icon over the shade)
    // and "Progress" (a bar, its fill "Progress/Fill", while the download runs).
    engine::TextLabel* NoThemeText = nullptr;  // shown instead of a usable Start when the board lists no theme
    engine::Color StatusColor{0.63f, 0.67f, 0.78f, 1};       // the caption of a theme on the device
    engine::Color DownloadColor{1, 0.84f, 0.4f, 1};          // badge and caption of one to download or downloading
    engine::Color UnavailableColor{0.84f, 0.56f, 0.58f, 1};  // badge and caption of one that cannot be had now

    ThemeManager* themeManager = nullptr;    // found at start-up
    ScreenManager* screenManager = nullptr;  // found at start-up

    std::vector<std::string> ActiveThemes;  // ids listed for the active board, in list order
    std::string activeBoardName;            // id of the active board (empty when none)
    std::string activeThemeId;              // id of the active theme (empty when none)
    int activeBoardIndex = 0;
    int activeThemeIndex = 0;
    engine::Transform* currentThemePanel = nullptr;  // the entry the list scrolls to
    bool needRefresh = false;
    int refreshCount = 0;

    std::string ClassName() const override { return "SelectionScreen2"; }

    std::string GetBoardName() const { return activeBoardName; }
    std::string GetThemeId() const { return activeThemeId; }

    void SnapTo(engine::RectTransform& target);  // scrolls the theme list so that `target` is at the top
    void Enable_Image_Bug();                     // re-applies the thumbnails on the next two frames
    void SetCurrent(const std::string& boardId, const std::string& themeId);
    void OnClickBack();  // back to the main menu
    // Makes `themeId` the active theme, on the active board if it lists it, else on the first
    // board that does, and scrolls the list to it.
    void ShowTheme(const std::string& themeId);
    // True when Start must wait because the active theme is not on the device: a dialog names it
    // and says whether it is downloading (its download started if nothing fetches it) or cannot
    // be had now.
    bool HoldStart();

    void PrePush() override;
    void PostPush() override;

protected:
    void Awake() override;
    void Update() override;  // the thumbnail refresh, shown or not

private:
    void UpdateThemesForBoard(const BoardSO& board, const std::string& activeTheme);
    void SetThemeThumbnail(engine::UiImage* image, const ThemeData& theme);
    void ShowAvailability(engine::GameObject& entry, const ThemeData& theme);  // caption, badge, bar, tint
    void OnBoardSelected(tilvo::UIPanel& panel);
    void OnThemeSelected(tilvo::UIPanel& panel);
    void ShowStartButton();
    void ApplyStartState();
    engine::GameObject* BoardEntry(int index) const;
    engine::GameObject* ThemeEntry(int index) const;
    int ThemeEntryCount() const;
    static void Colour(engine::GameObject* entry, engine::Color color);
    void Subscribe(engine::GameObject& entry, bool board, const char* warning);
    std::string CatalogueSignature() const;  // the catalogue's themes and picture counts, as one text

    struct Subscription {
        engine::Handle<tilvo::UIPanel> panel;  // the class, not BaseScreen::UIPanel
        int id = 0;
    };
    std::vector<Subscription> _subscriptions;
    std::string _listedCatalogue;  // CatalogueSignature() when the theme list was last built
};

}  // namespace tilvo
