/*
 * Supplies one id for this device, kept in a file in the data folder. Get answers from its cache
 * when it can, then from the file, and otherwise makes a new UUID and stores it. The cache is tied
 * to the folder it was read for, unless UseFixedId has pinned an id.
 */
#include "persistence/DeviceId.h"

#include "engine/core/Log.h"
#include "engine/serialization/AtomicFile.h"
#include "persistence/SaveManager.h"

#include <openssl/rand.h>

#include <array>
#include <cctype>
#include <random>
#include <system_error>

namespace tilvo {

using engine::Log;

namespace {

// The file is written with a line break at its end, which would fail the exact length test in
// IsValid.
std::string Trimmed(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

}  // namespace

std::filesystem::path DeviceId::FilePath() { return SaveManager::GetDataFolder() / "device-id"; }

std::string DeviceId::Get() {
    if (_fixed) return _cachedId;
    const std::filesystem::path folder = SaveManager::GetDataFolder();
    // A changed data folder makes the cached id stale, and the file there is read instead.
    if (!_cachedId.empty() && _cachedFolder == folder) return _cachedId;

    const std::filesystem::path path = FilePath();
    if (auto stored = engine::AtomicFile::Read(path)) {
        std::string text = Trimmed(std::string(stored.Value().begin(), stored.Value().end()));
        if (IsValid(text)) {
            _cachedId = std::move(text);
            _cachedFolder = folder;
            return _cachedId;
        }
        Log::WarningText("Device id file is damaged; making a new id: " + path.string());
    }

    std::string id = NewUuid();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (auto written = engine::AtomicFile::Write(path, std::string_view(id + "\n")); !written) {
        // Still one id for the whole run, so the account's login id does not change under it.
        Log::WarningText("Could not store the device id in " + path.string() + ": " + written.Error());
    }
    _cachedId = std::move(id);
    _cachedFolder = folder;
    return _cachedId;
}

std::string DeviceId::NewUuid() {
    std::array<unsigned char, 16> bytes{};
    // RAND_bytes returns 1 on success; otherwise the system's random device fills all the bytes.
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        std::random_device device;
        for (auto& byte : bytes) byte = static_cast<unsigned char>(device());
    }
    // The high half of this byte becomes 4 and the low half stays random: 0xAB turns into 0x4B.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes land at text positions 8, 13, 18 and 23, where IsValid looks
        // for them.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += Hex[bytes[i] >> 4];
        text += Hex[bytes[i] & 0x0F];
    }
    return text;
}

// Checks the form only: upper-case digits pass, and the version and variant digits are not
// examined.
bool DeviceId::IsValid(const std::string& text) {
    if (text.size() != 36) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

void DeviceId::ResetForTests() {
    // The stored file stays, so the next Get reads the id from it again.
    _cachedId.clear();
    _cachedFolder.clear();
    _fixed = false;
}

void DeviceId::UseFixedId(std::string id) {
    _cachedId = std::move(id);
    _cachedFolder.clear();
    // From here Get returns this id unchecked, without touching the disk, until ResetForTests.
    _fixed = true;
}

}  // namespace tilvo
