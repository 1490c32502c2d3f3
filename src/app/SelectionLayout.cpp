/*
 * Builds the screen for choosing a board and theme and hands its parts to the screen component,
 * which later fills, colours and shows them. ComposeSelection creates the frame, one entry for
 * each board in sorted order, a fixed set of hidden theme entries inside a scroll view, and the
 * captions and buttons. Most of these get no real position when created: a function stored in the
 * arrangement component places them for landscape or portrait. The two small pictures the entries
 * need are painted in code. Object names matter, since "Title", "Size" and "Text" are looked up by
 * name here.
 */
#include "app/SelectionLayout.h"

#include "app/ClickBinding.h"
#include "app/CompositionContext.h"
#include "app/InterfaceStyle.h"
#include "app/ListContentFit.h"
#include "app/ScreenPlacement.h"
#include "app/ScreenRoot.h"
#include "assets/BoardCatalogue.h"
#include "engine/core/Image.h"
#include "engine/render/Texture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "game/GameManager.h"
#include "model/GameMaster.h"
#include "screens/SelectionScreen2.h"
#include "ui/ScreenArrangement.h"
#include "ui/UIPanel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tilvo {

using namespace engine;
using namespace style;

namespace {
const Color ScreenBackdrop = Color::Rgba8(20, 25, 50);
// Partly transparent, so the backdrop shows through the list's area.
const Color ListWell = Color::Rgba8(12, 15, 32, 160);

constexpr int ThemeEntries = 12;  // the most themes one board lists
constexpr float ThemeRow = 170;
// From one entry's top to the next: the row's 170 and a gap of 16.
constexpr float ThemePitch = 186;
// Kept free at the sides of the panel in both orientations.
constexpr float Margin = 48;

// Soft navy tiles with a dot: a picture not downloaded yet.
TexturePtr DefaultThumbnail() {
    constexpr int size = 64;
    Image image{size, size, std::vector<std::uint8_t>(size * size * 4)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // 31.5 is the middle of pixels 0 to 63, which keeps the dot symmetric; 100 is its
            // radius of 10 squared.
            const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
            const bool dot = dx * dx + dy * dy < 100.0f;
            // Diagonal bands: x + y from 0 to 7 gives band 0, the lighter colour, 8 to 15 band 1,
            // the darker, and so on. The dot is tested first below and covers them.
            const bool stripe = ((x + y) / 8) % 2 == 0;
            std::uint8_t* p = &image.Rgba[static_cast<std::size_t>((y * size + x) * 4)];
            p[0] = dot ? 255 : stripe ? 58 : 50;
            p[1] = dot ? 214 : stripe ? 70 : 60;
            p[2] = dot ? 102 : stripe ? 124 : 110;
            p[3] = 255;
        }
    }
    return Texture::Create("Selection/default-thumbnail", std::move(image));
}

// A gold disc with a dark arrow into a tray: a theme to download. The screen tints it.
TexturePtr DownloadBadge() {
    // Each pixel is tested at 4 x 4 points, and the share of hits smooths the edges of disc and
    // arrow.
    constexpr int size = 96, samples = 4;
    Image image{size, size, std::vector<std::uint8_t>(size * size * 4)};
    // In badge pixels, with the arrow centred on x = 48. The head narrows as y grows: at y = 44 it
    // reaches 22 to either side, at y = 56 only 10, and it ends in a point at 66.
    const auto arrow = [](float x, float y) {
        const bool shaft = x > 41 && x < 55 && y > 20 && y < 50;
        const bool head = y >= 44 && y < 66 && std::abs(x - 48) < (66 - y) * 1.0f;
        const bool tray = y > 70 && y < 78 && x > 26 && x < 70;
        return shaft || head || tray;
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int disc = 0, mark = 0;  // samples inside the disc, and of those inside the arrow
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    // Samples sit in the middle of their quarter of the pixel: at 0.125, 0.375,
                    // 0.625 and 0.875.
                    const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / samples;
                    const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / samples;
                    const float dx = px - 48, dy = py - 48;
                    // A point off the disc counts for neither total, so the arrow's share below is
                    // taken of the disc alone.
                    if (dx * dx + dy * dy > 46.0f * 46.0f) continue;
                    ++disc;
                    mark += arrow(px, py) ? 1 : 0;
                }
            // Dividing by the disc's samples rather than all 16 keeps the rim's colour undiluted;
            // only its alpha fades. The minimum of 1 avoids dividing by zero in the corners, where
            // no sample hits the disc.
            const float inside = static_cast<float>(mark) / static_cast<float>(std::max(1, disc));
            // Goes from the face to the ink by the arrow's share: at one half, 255 and 24 give
            // 139.5, cut to 139.
            const auto blend = [inside](float face, float ink) { return static_cast<std::uint8_t>(face + (ink - face) * inside); };
            std::uint8_t* p = &image.Rgba[static_cast<std::size_t>((y * size + x) * 4)];
            p[0] = blend(255, 24);
            p[1] = blend(255, 30);
            p[2] = blend(255, 58);
            // Multiplied before dividing, as this is integer arithmetic: 8 samples of 16 give 2040
            // / 16 = 127, where 8 / 16 first would give 0.
            p[3] = static_cast<std::uint8_t>(255 * disc / (samples * samples));
        }
    }
    return Texture::Create("Selection/download-badge", std::move(image));
}

// Gives the label a rect but no position; the caller has to place it.
TextLabel& EntryText(Scene& scene, Transform& parent, const std::string& name, float size, Color color, bool bold) {
    GameObject& o = scene.CreateObject(name, &parent);
    o.AddComponent<RectTransform>();
    return Text(o, size, color, bold);
}

// A board entry: name and size, the screen colours it.
GameObject& BoardEntry(Scene& scene, Transform& parent, int index, const BoardSO& board, Color colour) {
    // Named by its index in the sorted board list, so a path such as "BoardsRoot/0" leads to the
    // smallest board.
    GameObject& entry = scene.CreateObject(std::to_string(index), &parent);
    entry.AddComponent<RectTransform>();
    Fill(entry, colour, 30, true);
    entry.AddComponent<UIPanel>();
    // Both texts are left unplaced, because their positions depend on the entry's height, which is
    // known only once the arrangement has run.
    EntryText(scene, entry.GetTransform(), "Title", BodySize, Color{1, 1, 1, 1}, true).SetText(board.Name);
    EntryText(scene, entry.GetTransform(), "Size", CaptionSize, TextColor, false).SetText(std::to_string(board.PieceCount()) + " pieces");
    return entry;
}

// A theme entry: the thumbnail ("Image"), the name ("Name") and the caption under it ("Status")
// the screen fills in; the shade and badge over the thumbnail and the download bar that it
// shows while the theme is not on the device.
GameObject& ThemeEntry(Scene& scene, Transform& content, int index, Color colour, const TexturePtr& badge, Color barColour) {
    GameObject& entry = scene.CreateObject(std::to_string(index), &content);
    // Entries hang from the top of the content, one pitch apart: index 2 sits at -372. The width
    // of 0 is meant for the stretched anchors set next.
    Place(entry, {0.5f, 1}, {0, -static_cast<float>(index) * ThemePitch}, {0, ThemeRow}, {0.5f, 1});
    auto& rect = *entry.GetComponent<RectTransform>();
    // Must follow Place, which set the anchors to a single point. Stretched from 0 to 1, the entry
    // takes its content's full width, and its size of 0 adds nothing to that.
    rect.anchorMin = {0, 1};
    rect.anchorMax = {1, 1};
    Fill(entry, colour, 28, true);
    entry.AddComponent<UIPanel>();
    GameObject& frame = scene.CreateObject("Frame", &entry.GetTransform());
    Place(frame, {0, 0.5f}, {14, 0}, {ThemeRow - 20, ThemeRow - 20});
    Fill(frame, Color{1, 1, 1, 0.9f}, 20, false);
    // 138 units square at 20, inside the frame's 150 at 14, which leaves a rim of 6 all round.
    GameObject& image = scene.CreateObject("Image", &entry.GetTransform());
    Place(image, {0, 0.5f}, {20, 0}, {ThemeRow - 32, ThemeRow - 32});
    Fill(image, Color{1, 1, 1, 1}, 16, false).preserveAspect = true;
    // Covers the same square as the frame. It starts hidden, as do the badge and the bar, until
    // the screen shows them.
    GameObject& shade = scene.CreateObject("Shade", &entry.GetTransform());
    Place(shade, {0, 0.5f}, {14, 0}, {ThemeRow - 20, ThemeRow - 20});
    Fill(shade, Color::Rgba8(20, 25, 50, 165), 20, false);
    shade.SetActive(false);
    GameObject& icon = scene.CreateObject("Badge", &entry.GetTransform());
    // Pivoted at its middle and put at 14 + 75 = 89, the centre of the frame.
    Place(icon, {0, 0.5f}, {14 + (ThemeRow - 20) * 0.5f, 0}, {84, 84}, {0.5f, 0.5f});
    Fill(icon, Color{1, 1, 1, 1}, 0, false).texture = badge;
    icon.SetActive(false);
    TextLabel& name = EntryText(scene, entry.GetTransform(), "Name", HeadingSize, Color{1, 1, 1, 1}, true);
    // The insets run left, top, right, bottom. In a row of 170 the name takes 18 to 86 from the
    // top, the status 90 to 140 and the bar 144 to 156, so the three never overlap. All start at
    // 190, clear of the thumbnail.
    Inset(name.GetGameObject(), ThemeRow + 20, 18, 24, 84);
    name.alignment = TextAlignment::Left;
    TextLabel& status = EntryText(scene, entry.GetTransform(), "Status", CaptionSize, MutedText, false);
    Inset(status.GetGameObject(), ThemeRow + 20, 90, 24, 30);
    status.alignment = TextAlignment::Left;
    GameObject& bar = scene.CreateObject("Progress", &entry.GetTransform());
    bar.AddComponent<RectTransform>();
    Inset(bar, ThemeRow + 20, ThemeRow - 26, 40, 14);
    Fill(bar, Color::Rgba8(12, 15, 32, 200), 6, false);
    GameObject& fill = scene.CreateObject("Fill", &bar.GetTransform());
    fill.AddComponent<RectTransform>();
    // The fill is as large as the bar; progress is shown through `fillAmount`, not by resizing it.
    Inset(fill, 0, 0, 0, 0);
    UiImage& done = Fill(fill, barColour, 6, false);
    done.fillMethod = UiImage::FillMethod::Horizontal;
    done.fillAmount = 0;
    bar.SetActive(false);
    entry.SetActive(false);  // shown once listed
    return entry;
}
}  // namespace

// Needs the game manager and the board catalogue to be in the context already, as both are
// dereferenced at once. The returned screen belongs to the screens object.
SelectionScreen2& ComposeSelection(const CompositionContext& context) {
    Scene& scene = context.scene;
    GameObject& screensCanvas = context.screensCanvas;
    GameObject& screensObject = context.screens;
    GameManager& manager = *context.game.gameManager;
    const BoardCatalogue& boards = *context.game.boards;
    auto& screen = screensObject.AddComponent<SelectionScreen2>();
    const ScreenRoot frame = MakeScreenRoot(scene, screensCanvas, "Selection", screen);
    PanelBackdrop(scene, *frame.panel, ScreenBackdrop);
    // Smallest first, in reading order: the tutorial leads, and a player's first game is on it.
    screen.Boards = boards.Boards();
    // Has to come before the entries are made, since they are numbered by this order. The sort is
    // stable, so boards with equal piece counts keep the catalogue's order.
    std::stable_sort(screen.Boards.begin(), screen.Boards.end(), [](const auto& a, const auto& b) { return a->PieceCount() < b->PieceCount(); });
    screen.FirstGameBoard = GameMaster::GetTutorialBoard();
    screen.ActiveColor = Confirm;
    screen.InactiveColor = Color::Rgba8(46, 56, 104);
    screen.DefaultThumbnail = DefaultThumbnail();
    Transform& panel = frame.panel->GetTransform();

    Button& back = MakeButton(scene, panel, "Back", "Back", Action, {0, 0}, {230, MinTouch});
    // The listener holds a handle instead of a reference and checks it at each click, so it does
    // nothing once the handle yields no screen.
    const auto self = screen.GetHandleAs<SelectionScreen2>();
    back.onClick.AddListener([self] {
        if (SelectionScreen2* s = self.Get()) s->OnClickBack();
    });
    // The zero positions here and below are only provisional; the arrangement sets the real ones.
    TextLabel& title = MakeLabel(scene, panel, "Title", "New Game", TitleSize, TitleColor, true, {0, 0}, {640, 120});
    TextLabel& boardCaption = MakeLabel(scene, panel, "BoardCaption", "Board", CaptionSize, MutedText, true, {0, 0}, {600, 56});
    boardCaption.alignment = TextAlignment::Left;
    TextLabel& themeCaption = MakeLabel(scene, panel, "ThemeCaption", "Theme", CaptionSize, MutedText, true, {0, 0}, {600, 56});
    themeCaption.alignment = TextAlignment::Left;

    GameObject& boardsRoot = scene.CreateObject("BoardsRoot", &panel);
    screen.BoardsRoot = &boardsRoot.AddComponent<RectTransform>();
    std::vector<GameObject*> boardEntries;
    // Keeps `boardEntries` parallel to `screen.Boards`: the same index means the same board in
    // both.
    for (std::size_t i = 0; i < screen.Boards.size(); ++i)
        boardEntries.push_back(&BoardEntry(scene, boardsRoot.GetTransform(), static_cast<int>(i), *screen.Boards[i], screen.InactiveColor));

    GameObject& themes = scene.CreateObject("Themes", &panel);
    themes.AddComponent<RectTransform>();
    Fill(themes, ListWell, 34, true);  // takes the drags that start between entries
    screen.themesScrollRect = &themes.AddComponent<ScrollView>();
    GameObject& content = scene.CreateObject("Content", &themes.GetTransform());
    screen.themesScrollableContent = &content.AddComponent<RectTransform>();
    // Anchored across the top with the pivot on the upper edge, so that added height extends the
    // list downwards while its first entry stays put.
    screen.themesScrollableContent->anchorMin = {0, 1};
    screen.themesScrollableContent->anchorMax = {1, 1};
    screen.themesScrollableContent->pivot = {0.5f, 1};
    // 32 narrower than the list's area, which leaves 16 on either side. The height starts at 0, as
    // no theme is listed yet.
    screen.themesScrollableContent->sizeDelta = {-32, 0};
    screen.themesScrollableContent->anchoredPosition = {0, 0};
    screen.themesScrollRect->content = screen.themesScrollableContent;
    screen.StatusColor = MutedText;
    screen.DownloadColor = TitleColor;
    screen.UnavailableColor = Color::Rgba8(226, 150, 156);
    const TexturePtr badge = DownloadBadge();
    // All entries are made up front and start hidden; they share the one badge texture.
    for (int i = 0; i < ThemeEntries; ++i) ThemeEntry(scene, content.GetTransform(), i, screen.InactiveColor, badge, screen.DownloadColor);
    auto& fit = themes.AddComponent<ListContentFit>();
    fit.content = screen.themesScrollableContent;
    fit.scrollView = screen.themesScrollRect;
    // Must be the same pitch the entries were placed with, or the content's length would not match
    // them.
    fit.pitch = ThemePitch;
    fit.padding = 16;

    screen.NoThemeText = &MakeLabel(scene, panel, "NoTheme", "No theme has enough pictures for this board yet", CaptionSize, MutedText,
                                    false, {0, 0}, {1000, 60});
    screen.NoThemeText->GetGameObject().SetActive(false);
    screen.StartButton = &MakeButton(scene, panel, "Start", "Start", Confirm, {0, 0}, {640, 170});
    // Relies on MakeButton having created a child named "Text" that carries the label.
    screen.StartButton->GetGameObject().FindChild("Text")->GetComponent<TextLabel>()->fontSize = 60;
    // Start goes to the game manager through a named handler, unlike Back, which calls the screen
    // itself. That name is also what a script's tap-ui can ask for.
    ClickBinding::Wire(*screen.StartButton, manager, TILVO_HANDLER(OnClickSelectionUIStart));

    // The function outlives this call, so it copies the vector of entries, a local, and refers to
    // the scene's objects by reference. Both branches place the same set of objects; one added to
    // a single branch would keep its old position after a change of orientation.
    auto& arrangement = screensCanvas.AddComponent<ScreenArrangement>();
    arrangement.area = frame.panel;
    arrangement.arrange = [&screen, &back, &title, &boardCaption, &themeCaption, &boardsRoot, boardEntries, &themes](Vector2 units) {
        const bool landscape = ScreenArrangement::IsLandscape(units);
        RestBelow(screen);
        Place(back.GetGameObject(), {0, 1}, {Margin, -30}, {230, MinTouch});
        // Clear of the back button on either side, so a larger title never runs into it.
        Place(title.GetGameObject(), {0.5f, 1}, {0, -36}, {std::min(640.0f, units.x - 2 * (Margin + 230 + 16)), 120});
        // A float on purpose: the row count below has to divide without truncating.
        const auto count = static_cast<float>(boardEntries.size());
        if (landscape) {
            // Boards and Start on the left, the themes down the right.
            const float column = std::min(900.0f, units.x * 0.5f - Margin - 20);
            const int across = 2;
            // On a width of 1920 the column is min(900, 960 - 48 - 20) = 892, and each of the two
            // entries across is (892 - 20) / 2 = 436 wide.
            const float gap = 20, width = (column - gap) / across, height = 170;
            Place(boardCaption.GetGameObject(), {0, 1}, {Margin, -200}, {600, 56});
            // Rounded up, so an odd last board gets its own row: five boards make 3 rows and a
            // height of 3 * 170 + 2 * 20 = 550.
            const float rows = std::ceil(count / across);
            Place(boardsRoot, {0, 1}, {Margin, -264}, {column, rows * height + (rows - 1) * gap});
            for (std::size_t i = 0; i < boardEntries.size(); ++i) {
                // Fills row by row: with entries 436 wide, index 3 is in column 1 of row 1, at x =
                // 456 and y = 190. The y is negated below because it counts down from the top.
                const float x = static_cast<float>(i % across) * (width + gap), y = static_cast<float>(i / across) * (height + gap);
                Place(*boardEntries[i], {0, 1}, {x, -y}, {width, height});
            }
            Place(screen.NoThemeText->GetGameObject(), {0, 0}, {Margin, 250}, {column, 60});
            screen.NoThemeText->alignment = TextAlignment::Center;
            // Centred on the boards' column rather than on the panel.
            Place(screen.StartButton->GetGameObject(), {0, 0}, {Margin + column * 0.5f, 140}, {640, 170}, {0.5f, 0.5f});
            // Anchored at the panel's middle but pivoted at its own left edge, so it starts 20
            // right of the middle, in line with the list below.
            Place(themeCaption.GetGameObject(), {0.5f, 1}, {20, -200}, {600, 56}, {0, 1});
            // The anchors span the right half, so the left inset of 20 is measured from the
            // panel's middle.
            Inset(themes, {0.5f, 0}, {1, 1}, 20, 264, Margin, 60);
        } else {
            // Top to bottom: boards in a row, the themes, Start.
            const float row = units.x - 2 * Margin, gap = 20, width = (row - gap * (count - 1)) / std::max(1.0f, count), height = 200;
            Place(boardCaption.GetGameObject(), {0, 1}, {Margin, -200}, {600, 56});
            // The entries share the row equally: at 1080 units the row is 984, and three boards
            // get (984 - 40) / 3, about 315 each. The minimum of 1 in the width keeps an empty
            // board list from dividing by zero.
            Place(boardsRoot, {0.5f, 1}, {0, -264}, {row, height});
            for (std::size_t i = 0; i < boardEntries.size(); ++i)
                Place(*boardEntries[i], {0, 1}, {static_cast<float>(i) * (width + gap), 0}, {width, height});
            // The board row ends at 264 + 200 = 464; this caption takes 506 to 562 and the list
            // starts at 570. A taller row needs all of these moved.
            Place(themeCaption.GetGameObject(), {0, 1}, {Margin, -506}, {600, 56});
            Inset(themes, Margin, 570, Margin, 330);
            // Fits between the other two: measured from the bottom, Start ends at 225, this text
            // takes 232 to 292 and the list begins at 330.
            Place(screen.NoThemeText->GetGameObject(), {0.5f, 0}, {0, 262}, {row, 60}, {0.5f, 0.5f});
            Place(screen.StartButton->GetGameObject(), {0.5f, 0}, {0, 140}, {640, 170}, {0.5f, 0.5f});
        }
        // Runs after either branch because it reads the size that branch has just given the entry.
        // At a height of 200 the name sits 28 above the middle and the piece count 40 below it.
        for (GameObject* entry : boardEntries) {
            const float h = entry->GetComponent<RectTransform>()->sizeDelta.y;
            Place(*entry->FindChild("Title"), {0.5f, 0.5f}, {0, h * 0.14f}, {entry->GetComponent<RectTransform>()->sizeDelta.x, 60});
            Place(*entry->FindChild("Size"), {0.5f, 0.5f}, {0, -h * 0.2f}, {entry->GetComponent<RectTransform>()->sizeDelta.x, 50});
        }
    };
    return screen;
}

}  // namespace tilvo
