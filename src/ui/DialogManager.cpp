/*
 * Builds modal pop-ups from templates, shows them and reports which button closed them. MessageBox
 * and YesNoDialog follow the same chain: Create, Fill, Wire and finally Open, which is not reached
 * if an earlier step fails. The button listeners share ownership of the DialogData, so it outlives
 * the call that opened the dialog. A click goes to Close, which zooms the panel out, destroys the
 * instance and then runs the caller's callback.
 */
#include "ui/DialogManager.h"

#include "engine/core/Log.h"
#include "engine/scene/RectTransform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/TextLabel.h"

namespace tilvo {

using engine::GameObject;
using engine::Log;

namespace {
// These paths are resolved from the dialog's root object, so renaming an object in a template
// breaks the lookup.
constexpr const char* PanelPath = "DialogPanel";
constexpr const char* TitlePath = "DialogPanel/Header/Title";
constexpr const char* MessagePath = "DialogPanel/Body/Message";

void ZeroPosition(GameObject& dialog) {
    dialog.GetTransform().localPosition = {0, 0, 0};
    // An interface element is placed by its rectangle; zero there is the same centre.
    if (auto* rect = dialog.GetComponent<engine::RectTransform>()) rect->anchoredPosition = {0, 0};
}
}  // namespace

// Null means there was no template; the callers then return without running the close callback.
std::shared_ptr<DialogData> DialogManager::Create(const char* name, const engine::Scene::Template& objectTemplate) {
    auto data = std::make_shared<DialogData>();
    data->name = name;
    if (!objectTemplate) {
        Log::ErrorText(std::string("DIALOGMGR No template for ") + name);
        return nullptr;
    }
    GameObject& dialog = GetScene().Instantiate(objectTemplate, canvas);
    // Kept as a handle because Close destroys the instance while listeners or a tween may still
    // hold this record.
    data->dialog = dialog.GetHandle();
    return data;
}

bool DialogManager::Fill(DialogData& data, const std::string& title, const std::string& message) {
    GameObject* dialog = data.dialog.Get();
    // The pairs hold pointers to the caller's strings, so the loop copies no text. The first
    // missing label ends it with false.
    for (const auto& [path, text] : {std::pair{TitlePath, &title}, std::pair{MessagePath, &message}}) {
        GameObject* object = dialog ? dialog->Find(path) : nullptr;
        auto* label = object ? object->GetComponent<engine::TextLabel>() : nullptr;
        if (!label) {
            Log::ErrorText("DIALOGMGR No text label at " + std::string(path) + " in " + data.name);
            return false;
        }
        label->SetText(*text);
    }
    return true;
}

bool DialogManager::Wire(const std::shared_ptr<DialogData>& data, const char* path, int button) {
    GameObject* dialog = data->dialog.Get();
    GameObject* object = dialog ? dialog->Find(path) : nullptr;
    auto* widget = object ? object->GetComponent<engine::Button>() : nullptr;
    if (!widget) {
        Log::ErrorText("DIALOGMGR No button at " + std::string(path) + " in " + data->name);
        return false;
    }
    const auto self = GetHandleAs<DialogManager>();
    // Capturing `data` keeps the record and its close callback alive for as long as the button
    // keeps this listener.
    widget->onClick.AddListener([self, data, button] {
        if (DialogManager* manager = self.Get()) button == 0 ? manager->OnClickButton0(data) : manager->OnClickButton1(data);
    });
    return true;
}

bool DialogManager::HasPanel(const DialogData& data, const char* kind) {
    GameObject* dialog = data.dialog.Get();
    if (dialog && dialog->Find(PanelPath)) return true;
    Log::ErrorText(std::string("DIALOGMGR Unable to find DialogPanel in ") + kind);
    return false;
}

void DialogManager::Open(DialogData& data, const char* kind) {
    GameObject* dialog = data.dialog.Get();
    if (!dialog) return;
    ZeroPosition(*dialog);
    if (!HasPanel(data, kind)) return;
    GameObject* panel = dialog->Find(PanelPath);
    // Shrunk before the dialog is activated; otherwise the panel could flash up at full size
    // before the zoom begins.
    panel->GetTransform().localScale = {0, 0, 0};
    dialog->SetActive(true);
    engine::Tweens::Scale(panel->GetTransform(), 1.0f, ZoomSeconds);
}

void DialogManager::MessageBox(const std::string& title, const std::string& message, DialogData::OnClose cb) {
    auto data = Create("MessageBox", MsgboxTemplate);
    if (!data) return;
    data->onCloseCB = std::move(cb);
    // Every other part lies in the panel: without it the dialog is never shown.
    if (!HasPanel(*data, "MessageBox") || !Fill(*data, title, message) || !Wire(data, "DialogPanel/Footer/Button - OK", 0)) return;
    Open(*data, "MessageBox");
}

void DialogManager::YesNoDialog(const std::string& title, const std::string& message, DialogData::OnClose cb) {
    auto data = Create("YesNoBox", YNDialogTemplate);
    if (!data) return;
    data->onCloseCB = std::move(cb);
    if (GameObject* dialog = data->dialog.Get()) ZeroPosition(*dialog);
    if (!HasPanel(*data, "YesNoDialog") || !Fill(*data, title, message) || !Wire(data, "DialogPanel/Footer/Buttons/Button - Yes", 0) ||
        !Wire(data, "DialogPanel/Footer/Buttons/Button - No", 1))
        return;
    Open(*data, "YesNoDialog");
}

void DialogManager::OnClickButton0(const std::shared_ptr<DialogData>& data) { Close(data, 0); }
void DialogManager::OnClickButton1(const std::shared_ptr<DialogData>& data) { Close(data, 1); }

void DialogManager::Close(const std::shared_ptr<DialogData>& data, int button) {
    // A second click within the half second of the zoom-out would otherwise start another zoom and
    // report to the caller twice.
    if (!data || _closing.contains(data.get())) return;
    Log::InfoText("DM " + data->name + " Button" + std::to_string(button));
    GameObject* dialog = data->dialog.Get();
    GameObject* panel = dialog ? dialog->Find(PanelPath) : nullptr;
    if (!panel) return;
    // Entered only once the panel is known to exist: without a panel no tween would run, and
    // nothing would take the record out again.
    _closing.insert(data.get());
    const auto self = GetHandleAs<DialogManager>();
    engine::Tweens::Scale(panel->GetTransform(), 0.0f, ZoomSeconds)->OnComplete([self, data, button] {
        if (GameObject* instance = data->dialog.Get()) {
            instance->SetActive(false);
            instance->GetScene().Destroy(*instance);  // nothing reads a closed dialog again
        }
        // By now the old instance is switched off, so the callback can open another dialog without
        // the two showing together. It runs even if the manager is gone, which only the
        // bookkeeping below needs.
        if (data->onCloseCB) data->onCloseCB(button);
        // The captured `data` still owns the record here. If the entry outlived the record, a
        // later dialog allocated at the same address would have its clicks ignored.
        if (DialogManager* manager = self.Get()) manager->_closing.erase(data.get());
    });
}

}  // namespace tilvo
