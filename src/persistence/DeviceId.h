// The device's identifier, the account's login id with the backend: a random UUID made once and
// kept in the app's data folder (file "device-id"). Stable across runs, and it says nothing about
// the person or the hardware. Reinstalling the app (a new data folder) makes a new one.
#pragma once

#include <filesystem>
#include <string>

namespace tilvo {

class DeviceId {
public:
    // The id of the current data folder: read from its file, or made and stored there the first
    // time. When it cannot be stored the id still holds for this run (with a warning).
    static std::string Get();
    static std::string NewUuid();                            // a random version-4 UUID, lower-case
    static bool IsValid(const std::string& text);            // the UUID text form
    static std::filesystem::path FilePath();                 // where the id is kept
    static void ResetForTests();                             // forgets the id read in this run
    // Tools that build saves for another device: Get() returns `id` ("" leaves LocalId for the
    // game to fill in) and never touches a data folder.
    static void UseFixedId(std::string id);

private:
    static inline std::string _cachedId;
    static inline std::filesystem::path _cachedFolder;
    static inline bool _fixed = false;
};

}  // namespace tilvo
