// Modal pop-ups over the screens: a message box (OK) and a yes/no dialog. Each call builds a
// fresh dialog from its template under `canvas`, fills title and message, zooms the panel in;
// a button zooms it out and then reports the button (0 OK/Yes, 1 No) to the close callback.
// Callers go through ScreenManager, which also blocks the screen underneath meanwhile.
#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/Scene.h"
#include "ui/DialogData.h"

#include <memory>
#include <string>
#include <unordered_set>

namespace tilvo {

class DialogManager : public engine::Component {
public:
    static constexpr float ZoomSeconds = 0.5f;

    // Authored with the scene.
    engine::Transform* canvas = nullptr;
    engine::Scene::Template YNDialogTemplate;
    engine::Scene::Template MsgboxTemplate;

    void MessageBox(const std::string& title, const std::string& message, DialogData::OnClose cb);
    void YesNoDialog(const std::string& title, const std::string& message, DialogData::OnClose cb);

    // Close the dialog of `data` reporting button 0 or 1; presses during its zoom-out are ignored.
    void OnClickButton0(const std::shared_ptr<DialogData>& data);
    void OnClickButton1(const std::shared_ptr<DialogData>& data);

private:
    std::shared_ptr<DialogData> Create(const char* name, const engine::Scene::Template& objectTemplate);
    static bool HasPanel(const DialogData& data, const char* kind);
    bool Fill(DialogData& data, const std::string& title, const std::string& message);
    bool Wire(const std::shared_ptr<DialogData>& data, const char* path, int button);
    void Open(DialogData& data, const char* kind);
    void Close(const std::shared_ptr<DialogData>& data, int button);

    std::unordered_set<const DialogData*> _closing;
};

}  // namespace tilvo
