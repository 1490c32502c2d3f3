/*
 * Builds the About screen in code: a heading block, a scrolling list of licences, and a page that
 * takes the list's place to show one licence or the key map. The licence list is read from a JSON
 * file while the screen is composed, and each entry becomes a row whose buttons open the page or
 * the website. Clicks reach the page through a handle to its LicenceTextView. Positions that
 * depend on the screen's shape are set by a callback given to ScreenArrangement, while the small
 * helpers set those that stay fixed within their parent.
 */
#include "app/AboutLayout.h"

#include "app/CompositionContext.h"
#include "BuildSettings.h"
#include "app/ClickBinding.h"
#include "app/InstallLayout.h"
#include "app/InterfaceStyle.h"
#include "app/LicenceTextView.h"
#include "app/ScreenRoot.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Log.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/services/AssetLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiImage.h"
#include "game/GameManager.h"
#include "screens/AboutScreen.h"
#include "ui/ScreenArrangement.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tilvo {

using namespace engine;
using namespace style;

namespace {
// The distance from one row's top to the next. The row itself is 16 shorter, 294 units, which
// leaves the gap between rows; AddRow's text lines have to fit in that height.
constexpr float RowHeight = 310;
// Used by RowText as well as RowButton, so widening the buttons also narrows the text beside them.
constexpr float RowButtonWidth = 230;
constexpr const char* Credits =
    "Made by the Tilvo team\n"
    "Pictures: Noto Color Emoji\n"
    "Type: DejaVu fonts\n"
    "Sounds: made by the game";

}  // namespace

const char* const KeyMap =
    "Menus and dialogs\n"
    "Arrow keys, D-pad or left stick: move the focus\n"
    "Enter, Space or pad A: press\n"
    "Left and Right on a slider: move it\n"
    "Escape or pad B: back, close, No\n"
    "Escape, pad B or Start in a game: pause\n"
    "\n"
    "The board\n"
    "Arrow keys, D-pad or left stick: move the highlight\n"
    "Enter, Space or pad A: turn the piece up\n"
    "W A S D or right stick: turn the board\n"
    "+ and - or the triggers: zoom\n";

namespace {

// ReadLicences fills this by position. Since the fields are all strings, the compiler would not
// notice a changed order here that was not repeated there.
struct Licence {
    std::string package, name, version, summary, homepage, licences, copyright;
};

// Gives "MIT, Zlib" for ["MIT", "Zlib"]. Items that are not strings are skipped, and a value that
// is not an array gives an empty string.
std::string Join(const nlohmann::json& names) {
    std::string out;
    if (!names.is_array()) return out;
    for (const auto& n : names)
        if (n.is_string()) out += (out.empty() ? "" : ", ") + n.get<std::string>();
    return out;
}

// A missing key and a value of another type both give an empty string, so one incomplete entry
// does not spoil the list.
std::string Str(const nlohmann::json& entry, const char* key) {
    const auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A missing file or one of the wrong shape is logged and gives an empty list, which
// ComposeAboutLayout replaces with a message. Items in entries that are not objects are skipped.
std::vector<Licence> ReadLicences(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Log::WarningText("ABOUT No licence list at " + path.string());
        return {};
    }
    std::stringstream text;
    text << file.rdbuf();
    const nlohmann::json json = engine::ParseJsonDocument(text.str());
    // The contains test has to precede the lookup: json is const, and operator[] on a const object
    // requires the key to exist.
    if (!json.is_object() || !json.contains("entries") || !json["entries"].is_array()) {
        Log::WarningText("ABOUT The licence list at " + path.string() + " cannot be read");
        return {};
    }
    std::vector<Licence> out;
    for (const auto& e : json["entries"]) {
        if (!e.is_object()) continue;
        out.push_back({Str(e, "package"), Str(e, "name"), Str(e, "version"), Str(e, "summary"), Str(e, "homepage"),
                       e.contains("licenses") ? Join(e["licenses"]) : std::string(), Str(e, "copyright")});
    }
    return out;
}

// At most `columns` characters (UTF-8 aware), with an ellipsis when cut: labels do not wrap.
std::string Fit(const std::string& s, int columns) {
    // UTF-8 continuation bytes have 10 as their top bits, so they are not counted. The two bytes
    // C3 A9 make one character: C3 masks to C0 and is recorded, A9 masks to 80 and is not.
    std::vector<std::size_t> starts;  // where each character begins
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    if (columns < 1 || static_cast<int>(starts.size()) <= columns) return s;
    // The ellipsis takes the last column. With columns 5, "abcdefg" is cut at starts[4], giving
    // "abcd" and the ellipsis. Cutting at a recorded start keeps a multi-byte character whole.
    return s.substr(0, starts[static_cast<std::size_t>(columns - 1)]) + "\u2026";
}

// The object must already have a RectTransform; the result is dereferenced without a test.
RectTransform& RectOf(GameObject& o) { return *o.GetComponent<RectTransform>(); }
RectTransform& RectOf(Component& c) { return RectOf(c.GetGameObject()); }

// Anchored to the top of the parent at `top` units below it, `height` tall, `inset` in from each side.
void TopBand(RectTransform& r, float top, float height, float inset) {
    // With anchors on both top corners, the width follows the parent and sizeDelta.x is the
    // difference from it: an inset of 20 gives -40. The pivot on the top edge lets -top place that
    // edge directly.
    r.anchorMin = {0, 1};
    r.anchorMax = {1, 1};
    r.pivot = {0.5f, 1};
    r.anchoredPosition = {0, -top};
    r.sizeDelta = {-2 * inset, height};
}

TextLabel& RowText(Scene& scene, Transform& row, const char* name, const std::string& text, float top, float size, Color color,
                   bool bold) {
    TextLabel& label = MakeLabel(scene, row, name, text, size, color, bold, {0, 0}, {100, size * 1.3f});
    RectTransform& r = RectOf(label);
    TopBand(r, top, size * 1.3f, 0);
    // Left-aligned, clear of the buttons' column on the right.
    r.sizeDelta.x = -(RowButtonWidth + 80);
    // Has to follow TopBand, which sets both x values. The width is the parent's less 310, and the
    // centre moves by -155 + 15 = -140, so the text starts 15 units from the left edge and ends
    // 295 short of the right.
    r.anchoredPosition.x = -(RowButtonWidth + 80) * 0.5f + 15;
    label.alignment = TextAlignment::Left;
    return label;
}

Button& RowButton(Scene& scene, Transform& row, const char* caption, Color color, float y) {
    Button& button = MakeButton(scene, row, caption, caption, color, {0, 0}, {RowButtonWidth, MinTouch});
    RectTransform& r = RectOf(button);
    r.anchorMin = r.anchorMax = {1, 0.5f};
    // The x offset is -(115 + 16) = -131, which keeps a centred button 16 units clear of the row's
    // right edge.
    r.anchoredPosition = {-(RowButtonWidth * 0.5f + 16), y};
    if (GameObject* text = button.GetGameObject().FindChild("Text")) text->GetComponent<TextLabel>()->fontSize = 38;
    return button;
}

// One row per package: what it is, its version and its licences; buttons for the licence text
// and the home page.
void AddRow(Scene& scene, Transform& content, int index, const Licence& l, GameManager& manager, LicenceTextView& view) {
    GameObject& row = Element(scene, content, std::to_string(index), {0, 0}, {100, RowHeight - 16});
    // Rows are placed by index alone: row 2 starts 620 units below the top of the content. The
    // content's height is set by the caller once the rows are in.
    TopBand(RectOf(row), static_cast<float>(index) * RowHeight, RowHeight - 16, 0);
    Fill(row, Color{1, 1, 1, index % 2 == 0 ? 0.07f : 0.04f}, 24, false);
    Transform& t = row.GetTransform();
    RowText(scene, t, "Name", Fit(l.name, 22), 24, BodySize, TextColor, true);
    RowText(scene, t, "Package", Fit(l.package + (l.version.empty() ? "" : " " + l.version), 32), 88, CaptionSize, MutedText, false);
    RowText(scene, t, "Summary", Fit(l.summary, 32), 150, CaptionSize, MutedText, false);
    RowText(scene, t, "Licences", Fit(l.licences.empty() ? "See the licence text" : l.licences, 32), 212, CaptionSize, TitleColor,
            false);

    // Half the distance between the centres of two stacked buttons, which leaves 12 units between
    // them. A row without a home page has one button, centred at 0.
    const float gap = 0.5f * (MinTouch + 12);
    Button& text = RowButton(scene, t, "Licence", Action, l.homepage.empty() ? 0.0f : gap);
    const auto viewHandle = view.GetHandleAs<LicenceTextView>();
    // Title and body are copied because l belongs to a vector that ends with ComposeAboutLayout,
    // while the listener lives on. The handle makes a click do nothing once the view is gone.
    text.onClick.AddListener([viewHandle, title = l.name, body = l.copyright] {
        if (LicenceTextView* v = viewHandle.Get()) v->Show(title, body);
    });
    if (!l.homepage.empty()) {
        Button& site = RowButton(scene, t, "Website", Confirm, -gap);
        ClickBinding::Wire(site, manager, "OpenWebsite", [url = l.homepage](GameManager& m) { m.OpenWebsite(url); });
    }
}

// Hands the content's rectangle back through the content parameter, since callers fill it or size
// it themselves. Its height of 100 is only a start.
ScrollView& MakeScroll(Scene& scene, Transform& parent, const std::string& name, RectTransform*& content) {
    GameObject& o = Element(scene, parent, name, {0, 0}, {100, 100});
    Fill(o, Color{0, 0, 0, 0.25f}, 28, true);
    auto& scroll = o.AddComponent<ScrollView>();
    GameObject& c = Element(scene, o.GetTransform(), "Content", {0, 0}, {100, 100});
    content = &RectOf(c);
    TopBand(*content, 0, 100, 0);
    scroll.content = content;
    return scroll;
}
}  // namespace

// Prefers the running asset loader's root and falls back to the install layout when there is no
// loader, so the list can be found either way.
std::filesystem::path LicenceListPath() {
    const AssetLoader* assets = AssetLoader::Current();
    const std::filesystem::path root = assets ? assets->ContentRoot() : InstallLayout::ForThisBinary().content;
    return root / "licences" / "licences.json";
}

// Needs a game manager in the context, as it is dereferenced at once. The order matters in places:
// the view must exist before listeners take its handle, and the list's content before rows are
// added.
AboutScreen& ComposeAboutLayout(const CompositionContext& context) {
    Scene& scene = context.scene;
    GameObject& screensCanvas = context.screensCanvas;
    GameObject& screenManagerObject = context.screens;
    GameManager& manager = *context.game.gameManager;
    auto& screen = screenManagerObject.AddComponent<AboutScreen>();
    const ScreenRoot frame = MakeScreenRoot(scene, screensCanvas, "AboutScreen", screen);
    Transform& panel = frame.panel->GetGameObject().GetTransform();

    GameObject& face = MakePanel(scene, panel, "AboutPanel", {0, 0}, {1000, 1800});
    // MakePanel returns the inner face, whose parent is the visible edge. The face is stretched
    // over the edge less 8 units each way, so the arrangement below resizes only the edge and the
    // face follows.
    GameObject& edge = *face.Parent();
    RectOf(face).Stretch();
    RectOf(face).sizeDelta = {-8, -8};
    Transform& inside = face.GetTransform();

    // The heading column: name, version, credits and the close button.
    GameObject& header = Element(scene, inside, "Header", {0, 0}, {100, 100});
    Transform& h = header.GetTransform();
    TextLabel& title = MakeLabel(scene, h, "Title", "Tilvo", TitleSize * 1.3f, TitleColor, true, {0, 0}, {100, 110});
    TopBand(RectOf(title), 0, 110, 0);
    TextLabel& version = MakeLabel(scene, h, "Version", std::string("Version ") + build::Version, CaptionSize, MutedText, false, {0, 0},
                                   {100, 50});
    TopBand(RectOf(version), 115, 50, 0);
    TextLabel& credits = MakeLabel(scene, h, "Credits", Credits, CaptionSize, TextColor, false, {0, 0}, {100, 190});
    TopBand(RectOf(credits), 190, 190, 0);
    Button& close = MakeButton(scene, inside, "Close", "Close", Action, {0, 0}, {380, ButtonHeight});
    ClickBinding::Wire(close, manager, TILVO_HANDLER(OnClickAboutClose));
    Button& keys = MakeButton(scene, inside, "Keys", "Keys", Action, {0, 0}, {380, ButtonHeight});

    // The list of licences, and the page that shows one licence's text in its place.
    GameObject& listArea = Element(scene, inside, "Licences", {0, 0}, {100, 100});
    TextLabel& listTitle = MakeLabel(scene, listArea.GetTransform(), "Heading", "Licences", HeadingSize, TitleColor, true, {0, 0},
                                     {100, 80});
    TopBand(RectOf(listTitle), 0, 80, 0);
    RectTransform* listContent = nullptr;
    ScrollView& list = MakeScroll(scene, listArea.GetTransform(), "List", listContent);
    RectOf(list).Stretch();
    RectOf(list).anchorMax.y = 1;
    // Shrinking by 100 and moving down by 50 takes the whole 100 off the top, given a centred
    // pivot: 80 for the heading and 20 of space. The licence page does the same with 160 and 80.
    RectOf(list).sizeDelta = {0, -100};
    RectOf(list).anchoredPosition = {0, -50};

    GameObject& pageArea = Element(scene, inside, "LicenceText", {0, 0}, {100, 100});
    auto& view = pageArea.AddComponent<LicenceTextView>();
    TextLabel& pageTitle = MakeLabel(scene, pageArea.GetTransform(), "Heading", "", HeadingSize, TitleColor, true, {0, 0}, {100, 80});
    TopBand(RectOf(pageTitle), 0, 80, 150);
    Button& back = MakeButton(scene, pageArea.GetTransform(), "Back", "Back", Action, {0, 0}, {240, MinTouch});
    RectOf(back).anchorMin = RectOf(back).anchorMax = {0, 1};
    RectOf(back).anchoredPosition = {120, -(MinTouch * 0.5f + 8)};  // clear of the heading column above the page
    const auto viewHandle = view.GetHandleAs<LicenceTextView>();
    back.onClick.AddListener([viewHandle] {
        if (LicenceTextView* v = viewHandle.Get()) v->Back();
    });
    RectTransform* pageContent = nullptr;
    ScrollView& page = MakeScroll(scene, pageArea.GetTransform(), "Text", pageContent);
    RectOf(page).Stretch();
    RectOf(page).sizeDelta = {0, -160};
    RectOf(page).anchoredPosition = {0, -80};
    close.onClick.AddListener([viewHandle] {  // the next visit starts at the list
        if (LicenceTextView* v = viewHandle.Get()) v->Back();
    });
    keys.onClick.AddListener([viewHandle] {
        if (LicenceTextView* v = viewHandle.Get()) v->Show("Key map", KeyMap);
    });
    view.list = &listArea;
    view.page = &pageArea;
    view.title = &pageTitle;
    view.scroll = &page;
    // The page starts hidden, so the first visit opens on the list.
    pageArea.SetActive(false);

    const std::vector<Licence> licences = ReadLicences(LicenceListPath());
    for (std::size_t i = 0; i < licences.size(); ++i) AddRow(scene, listContent->GetGameObject().GetTransform(), static_cast<int>(i), licences[i], manager, view);
    // The content is anchored to the top edge only, so sizeDelta.y is its full height: 12 licences
    // give 3720 units.
    listContent->sizeDelta.y = static_cast<float>(licences.size()) * RowHeight;
    // With no rows the height above is 0, so the message needs its own: 20 above it, 80 for the
    // label and 20 below.
    if (licences.empty()) {
        TextLabel& missing = MakeLabel(scene, listContent->GetGameObject().GetTransform(), "Missing",
                                       "The licence list is missing from this build.", CaptionSize, MutedText, false, {0, 0}, {100, 80});
        TopBand(RectOf(missing), 20, 80, 20);
        listContent->sizeDelta.y = 120;
    }

    // Portrait: heading on top, the list under it, close at the bottom. Landscape: the heading
    // column on the left with close under the credits, the list on the right.
    auto& orientation = screensCanvas.AddComponent<ScreenArrangement>();
    orientation.area = frame.panel;
    // The captured names are references to scene objects, so the callback stays usable after this
    // function returns, for as long as those objects live. A plain local value captured this way
    // would dangle.
    orientation.arrange = [&edge, &header, &listArea, &pageArea, &close, &keys](Vector2 units) {
        const bool portrait = !ScreenArrangement::IsLandscape(units);
        auto place = [](GameObject& o, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin, Vector2 offsetMax) {
            RectTransform& r = RectOf(o);
            r.anchorMin = anchorMin;
            r.anchorMax = anchorMax;
            r.pivot = {0.5f, 0.5f};
            // Offsets from the anchors' corners, as an editor's left/bottom/right/top fields.
            r.sizeDelta = offsetMax - offsetMin;
            // The portrait header's offsets {60, -420} and {-60, -40} give sizeDelta {-120, 380}
            // and position {0, -230}: 60 in from each side, from 40 to 420 below the top. The 380
            // units just hold the credits band, which ends at 190 + 190.
            r.anchoredPosition = (offsetMin + offsetMax) * 0.5f;
        };
        RectTransform& e = RectOf(edge);
        e.anchorMin = {0.5f, 0};
        e.anchorMax = {0.5f, 1};
        if (portrait) {
            e.sizeDelta = {1010, -90};
            place(header, {0, 1}, {1, 1}, {60, -420}, {-60, -40});
            place(listArea, {0, 0}, {1, 1}, {40, 220}, {-40, -440});
            // Same rectangle as the list in both arrangements, because the page appears in the
            // list's place. In portrait it starts 20 units below the header and leaves 220 at the
            // bottom for the buttons.
            place(pageArea, {0, 0}, {1, 1}, {40, 220}, {-40, -440});
            RectOf(close).anchorMin = RectOf(close).anchorMax = {0.5f, 0};
            // The two buttons are 380 wide with centres at 210 and -210, which leaves 40 units
            // between them.
            RectOf(close).anchoredPosition = {210, 50 + ButtonHeight * 0.5f};
            RectOf(keys).anchorMin = RectOf(keys).anchorMax = {0.5f, 0};
            RectOf(keys).anchoredPosition = {-210, 50 + ButtonHeight * 0.5f};
        } else {
            e.sizeDelta = {1800, -80};
            // The column runs from x 60 to 640, and the list starts at 680. Its bottom offset of
            // 260 keeps the header above the buttons' side of the column.
            place(header, {0, 0}, {0, 1}, {60, 260}, {640, -60});
            place(listArea, {0, 0}, {1, 1}, {680, 40}, {-40, -40});
            place(pageArea, {0, 0}, {1, 1}, {680, 40}, {-40, -40});
            RectOf(close).anchorMin = RectOf(close).anchorMax = {0, 0};
            // 350 is the middle of the column, (60 + 640) / 2.
            RectOf(close).anchoredPosition = {350, 60 + ButtonHeight * 0.5f};
            RectOf(keys).anchorMin = RectOf(keys).anchorMax = {0, 0};
            // Stacked above Close: one button height up plus 24 units of space.
            RectOf(keys).anchoredPosition = {350, 60 + ButtonHeight * 1.5f + 24};
        }
    };
    return screen;
}

}  // namespace tilvo
