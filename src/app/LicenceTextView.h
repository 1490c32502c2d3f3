// The about screen's page for one licence: the package's copyright text, wrapped to the page and
// cut into labels of a few dozen lines (the scroll view draws only the ones in sight), with a
// button back to the list.
#pragma once

#include "engine/scene/Component.h"

#include <string>
#include <vector>

namespace tilvo {

namespace engine {
class GameObject;
class RectTransform;
class ScrollView;
class TextLabel;
}  // namespace engine

class LicenceTextView : public engine::Component {
public:
    // Authored.
    engine::GameObject* list = nullptr;  // the list, hidden while a text is shown
    engine::GameObject* page = nullptr;  // this view's own root
    engine::TextLabel* title = nullptr;
    engine::ScrollView* scroll = nullptr;
    float fontSize = 30.0f;
    int columns = 54;         // characters per wrapped line
    int linesPerLabel = 40;

    void Show(const std::string& heading, const std::string& text);
    void Back();

    // `text` broken into lines of at most `columns` characters (UTF-8 aware, at spaces where it can).
    static std::vector<std::string> Wrap(const std::string& text, int columns);

private:
    std::vector<engine::GameObject*> _labels;
};

}  // namespace tilvo
