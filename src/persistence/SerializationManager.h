// Turns a save tree into a file and back. The game's saves use the encrypted form: a 16-byte
// random IV, then AES-128-CBC (PKCS#7) over the tree as an MS-NRBF stream. The plain form is the
// tree's JSON text alone. Files are replaced atomically, so a failed write keeps the old save.
// Failures are logged ("Failed to save data to "/"Failed to load data from " + path, then the
// error's description) and returned as false or an empty record; nothing throws.
#pragma once

#include "engine/serialization/AesKey.h"
#include "engine/serialization/NrbfFormatter.h"
#include "engine/serialization/Outcome.h"
#include "persistence/LocalData.h"
#include "persistence/RemoteData.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace tilvo {

// What a save file held: the local tree, the account tree, or nothing (a failed load).
using SaveRecord = std::variant<std::monostate, std::unique_ptr<LocalData>, std::unique_ptr<RemoteData>>;

class SerializationManager {
public:
    // The largest save file the reader takes. The writer holds itself to the same bound, and to
    // everything else the reader checks: a save it writes can always be read back.
    static constexpr std::size_t MAX_SAVE_FILE_BYTES = 4u << 20;

    SerializationManager();  // the build's save key
    explicit SerializationManager(const engine::AesKey& key);

    bool Save(const std::string& savePath, const LocalData& saveData);  // the encrypted form
    bool Save(const std::string& savePath, const RemoteData& saveData);
    SaveRecord Load(const std::string& savePath);  // the encrypted form; the caller checks the type
    // True when the file is this tree's encrypted save already, byte for byte once decrypted;
    // false for any difference and for a file that is missing or cannot be read.
    bool FileHolds(const std::string& savePath, const LocalData& saveData) const;
    bool FileHolds(const std::string& savePath, const RemoteData& saveData) const;

    bool SaveEncrypted(const std::string& savePath, const LocalData& saveData);
    bool SaveEncrypted(const std::string& savePath, const RemoteData& saveData);
    SaveRecord LoadEncrypted(const std::string& savePath);

    bool SavePlain(const std::string& savePath, const LocalData& saveData);  // JSON text, UTF-8
    bool SavePlain(const std::string& savePath, const RemoteData& saveData);
    std::unique_ptr<LocalData> LoadPlain(const std::string& savePath);  // always read as a local tree

    // A new MS-NRBF writer/reader with default settings: what every save is written and read with.
    static engine::NrbfFormatter GetFormatter();
    // The root's fields the last load's stream lacked or held as null (they kept their defaults).
    const std::vector<std::string>& AbsentFields() const { return _absentFields; }

    // The layers of the encrypted form, for the save tool and the fuzz targets.
    static std::vector<std::uint8_t> Serialize(const LocalData& saveData);  // the MS-NRBF payload
    static std::vector<std::uint8_t> Serialize(const RemoteData& saveData);
    // Either root; `absentFields`, when given, receives the root's fields the stream lacked or held as null.
    static engine::Outcome<SaveRecord> Deserialize(std::span<const std::uint8_t> payload,
                                                   std::vector<std::string>* absentFields = nullptr);
    engine::Outcome<std::vector<std::uint8_t>> Encrypt(std::span<const std::uint8_t> payload) const;
    engine::Outcome<std::vector<std::uint8_t>> Decrypt(std::span<const std::uint8_t> file) const;
    engine::Outcome<SaveRecord> Open(std::span<const std::uint8_t> file,
                                     std::vector<std::string>* absentFields = nullptr) const;  // decrypt + deserialize
    // A JSON reader's error without the quoted input it may carry (an account save holds credentials).
    static std::string JsonErrorForLog(const std::string& error);

private:
    bool FileHoldsPayload(const std::string& savePath, const std::vector<std::uint8_t>& payload) const;
    bool WriteSealed(const std::string& savePath, const std::vector<std::uint8_t>& payload);
    bool WritePlain(const std::string& savePath, const std::string& text);

    engine::AesKey _key;
    std::vector<std::string> _absentFields;
};

}  // namespace tilvo
