#include "app/LicenceTextView.h"

#include "app/InterfaceStyle.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Scene.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextLabel.h"

#include <algorithm>
#include <sstream>

namespace tilvo {

using namespace engine;

namespace {
constexpr float LineSpacing = 1.2f;  // the type's line height, in font sizes

bool Continues(unsigned char c) { return (c & 0xC0) == 0x80; }  // a UTF-8 continuation byte
}  // namespace

std::vector<std::string> LicenceTextView::Wrap(const std::string& text, int columns) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == " .") line.clear();  // Debian's marker of an empty line in a field
        for (char& c : line)
            if (c == '\t') c = ' ';
        do {
            // Walk `columns` characters; break at the last space before them when there is one.
            std::size_t end = 0, lastSpace = std::string::npos;
            int count = 0;
            while (end < line.size() && count < columns) {
                if (line[end] == ' ') lastSpace = end;
                ++end;
                while (end < line.size() && Continues(static_cast<unsigned char>(line[end]))) ++end;
                ++count;
            }
            if (end >= line.size()) {
                out.push_back(line);
                break;
            }
            const std::size_t cut = lastSpace != std::string::npos && lastSpace > 0 ? lastSpace : end;
            out.push_back(line.substr(0, cut));
            line = line.substr(cut < line.size() && line[cut] == ' ' ? cut + 1 : cut);
        } while (!line.empty());
    }
    return out;
}

void LicenceTextView::Show(const std::string& heading, const std::string& text) {
    if (!scroll || !scroll->content) return;
    Scene& scene = GetScene();
    for (GameObject* label : _labels) scene.DestroyImmediate(*label);
    _labels.clear();
    if (title) title->SetText(heading);
    // Laid out at the size larger text draws at: labels sized for the plain size would be fitted
    // back down to it.
    const float factor = TextLabel::SizeFactor();
    const std::vector<std::string> lines = Wrap(text, std::max(1, static_cast<int>(static_cast<float>(columns) / factor)));
    const float lineHeight = fontSize * factor * LineSpacing;
    float y = style::BoxPadding;  // clear of the box's top edge, as far as from its sides
    for (std::size_t first = 0; first < lines.size(); first += static_cast<std::size_t>(linesPerLabel)) {
        const std::size_t last = std::min(lines.size(), first + static_cast<std::size_t>(linesPerLabel));
        std::string chunk;
        for (std::size_t i = first; i < last; ++i) chunk += (i > first ? "\n" : "") + lines[i];
        const float height = static_cast<float>(last - first) * lineHeight;
        GameObject& o = scene.CreateObject("Text" + std::to_string(_labels.size()), &scroll->content->GetGameObject().GetTransform());
        auto& rect = o.AddComponent<RectTransform>();
        rect.anchorMin = {0, 1};
        rect.anchorMax = {1, 1};
        rect.pivot = {0.5f, 1};
        rect.anchoredPosition = {0, -y};
        rect.sizeDelta = {-2 * style::BoxPadding, height};
        TextLabel& label = style::Text(o, fontSize, style::TextColor, false);
        label.alignment = TextAlignment::TopLeft;
        label.SetText(chunk.empty() ? " " : chunk);
        _labels.push_back(&o);
        y += height;
    }
    scroll->content->sizeDelta.y = y + style::BoxPadding;
    scroll->SetVerticalNormalizedPosition(1.0f);
    if (list) list->SetActive(false);
    if (page) page->SetActive(true);
}

void LicenceTextView::Back() {
    if (page) page->SetActive(false);
    if (list) list->SetActive(true);
}

}  // namespace tilvo
