/*
 * Builds the account report and checks the connection with one web request. PrePush shows the
 * report at once and starts CheckConnection, which waits for the request without blocking and then
 * has UpdateDebugText rebuild the whole text with the outcome, so one showing can write the
 * clipboard twice.
 */
#include "screens/DebugScreen.h"

#include "engine/core/Credentials.h"
#include "engine/core/Log.h"
#include "engine/core/Platform.h"
#include "engine/net/WebClient.h"
#include "persistence/SaveManager.h"

#include <fmt/format.h>

#include <utility>

namespace tilvo {

using engine::Log;

void DebugScreen::PrePush() {
    UpdateDebugText("Checking connection...");
    StartRoutine(CheckConnection());
}

void DebugScreen::UpdateDebugText(const std::string& extraMessage) {
    const UserData* user = SaveManager::Current().GetRemoteData().User.get();
    // Its default values fill the report when the save holds no account; it is declared at this
    // level so the pointer to it stays valid below.
    const UserData none;
    if (!user) user = &none;
    std::string text = "Local ID: " + user->LocalId + "\n";
    text += "Name: " + user->Name + "\n";
    text += fmt::format("Logged: {0}\n", user->logged ? "True" : "False");
    text += fmt::format("Error: {0}\n", user->error ? "True" : "False");
    text += extraMessage;
    if (DebugText) DebugText->SetText(text);
    engine::Platform::CopyToClipboard(std::move(text));
}

engine::Routine DebugScreen::CheckConnection() {
    const std::string url = URL;
    Log::InfoText("DEBUGSCR Checking connection to " + engine::MaskCredentials(url));
    engine::WebRequestOptions options;
    options.Url = url;
    const auto request = engine::WebClient::Send(engine::WebClient::Kind::Api, std::move(options));
    // Send can give no request; then there is nothing to wait for and the check counts as failed.
    if (request) co_await engine::WaitFor(request);
    const bool reached = request && request->Succeeded();
    if (!reached) Log::InfoText("DEBUGSCR No connection: " + (request ? engine::MaskCredentials(request->Error()) : "no web requests in this process"));
    UpdateDebugText(reached ? "Active Connection found." : "NO Connection found.");
}

}  // namespace tilvo
