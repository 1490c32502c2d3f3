/*
 * Turns a save tree into a file and back, in an encrypted and a plain form. An encrypted save runs
 * Serialize, a trial Deserialize, Encrypt, a size check and the atomic write; a load runs Read,
 * Decrypt and Deserialize, and the class name of the stream's root decides which tree comes out.
 * The inner layers hand errors up as Outcome values, and the methods that save or load a path log
 * them and return false or an empty result. The one member that changes after construction is
 * _absentFields, which LoadEncrypted refills.
 */
#include "persistence/SerializationManager.h"

#include "engine/core/Log.h"
#include "engine/serialization/Aes.h"
#include "engine/serialization/AtomicFile.h"
#include "engine/serialization/Json.h"
#include "engine/serialization/NrbfReader.h"
#include "engine/serialization/NrbfRecordReader.h"
#include "engine/serialization/NrbfRecordWriter.h"

#include <string_view>

namespace tilvo {

using engine::Log;
using Bytes = engine::Outcome<std::vector<std::uint8_t>>;
using Opened = engine::Outcome<SaveRecord>;

namespace {

void SaveFailed(const std::string& path, const std::string& error) {
    Log::ErrorText("Failed to save data to " + path);
    Log::ErrorText(error);
}

void LoadFailed(const std::string& path, const std::string& error) {
    Log::ErrorText("Failed to load data from " + path);
    Log::ErrorText(error);
}

// Builds the root as an R and wraps it in the variant. The absent fields are asked for after the
// read, from the same formatter that did it; a failed read returns earlier and leaves the caller's
// list as it was.
template <class R>
Opened ReadRoot(engine::NrbfFormatter& formatter, const engine::NrbfDocument& document, std::vector<std::string>* absentFields) {
    auto record = formatter.ReadRoot<R>(document);
    if (!record) return Opened::Failure(record.Error());
    if (absentFields) *absentFields = formatter.AbsentRootFields();
    return Opened::Success(SaveRecord(record.TakeValue()));
}

}  // namespace

SerializationManager::SerializationManager() : _key(engine::AesKey::BuildDefault()) {}

SerializationManager::SerializationManager(const engine::AesKey& key) : _key(key) {}

bool SerializationManager::Save(const std::string& savePath, const LocalData& saveData) { return SaveEncrypted(savePath, saveData); }
bool SerializationManager::Save(const std::string& savePath, const RemoteData& saveData) { return SaveEncrypted(savePath, saveData); }
SaveRecord SerializationManager::Load(const std::string& savePath) { return LoadEncrypted(savePath); }

bool SerializationManager::FileHolds(const std::string& savePath, const LocalData& saveData) const {
    return FileHoldsPayload(savePath, Serialize(saveData));
}

bool SerializationManager::FileHolds(const std::string& savePath, const RemoteData& saveData) const {
    return FileHoldsPayload(savePath, Serialize(saveData));
}

// Compares in memory and logs nothing, so a missing file is an ordinary false here, unlike in a
// load.
bool SerializationManager::FileHoldsPayload(const std::string& savePath, const std::vector<std::uint8_t>& payload) const {
    // The IV is random, so only the decrypted stream can equal the tree's.
    auto file = engine::AtomicFile::Read(savePath, MAX_SAVE_FILE_BYTES);
    if (!file) return false;
    auto held = Decrypt(file.Value());
    // A file that does not decrypt, for instance one written with another key, counts as
    // different; held is tested first because a failed Outcome has no payload to compare.
    return held && held.Value() == payload;
}

bool SerializationManager::SaveEncrypted(const std::string& savePath, const LocalData& saveData) {
    return WriteSealed(savePath, Serialize(saveData));
}

bool SerializationManager::SaveEncrypted(const std::string& savePath, const RemoteData& saveData) {
    return WriteSealed(savePath, Serialize(saveData));
}

SaveRecord SerializationManager::LoadEncrypted(const std::string& savePath) {
    auto file = engine::AtomicFile::Read(savePath, MAX_SAVE_FILE_BYTES);
    if (!file) {
        LoadFailed(savePath, file.Error());
        // The empty braces give the variant's first alternative, std::monostate, which the caller
        // can tell from both kinds of tree.
        return {};
    }
    // Cleared before decoding, since Open fills the list only on success: a stream that fails to
    // decode then leaves an empty list, not the names from an earlier load.
    _absentFields.clear();
    auto record = Open(file.Value(), &_absentFields);
    if (!record) {
        LoadFailed(savePath, record.Error());
        return {};
    }
    return record.TakeValue();
}

bool SerializationManager::SavePlain(const std::string& savePath, const LocalData& saveData) {
    return WritePlain(savePath, engine::ToJson(saveData));
}

bool SerializationManager::SavePlain(const std::string& savePath, const RemoteData& saveData) {
    return WritePlain(savePath, engine::ToJson(saveData));
}

std::unique_ptr<LocalData> SerializationManager::LoadPlain(const std::string& savePath) {
    auto file = engine::AtomicFile::Read(savePath, MAX_SAVE_FILE_BYTES);
    if (!file) {
        LoadFailed(savePath, file.Error());
        return nullptr;
    }
    const std::vector<std::uint8_t>& bytes = file.Value();
    // The view points into file's bytes without copying them, so file has to stay alive until the
    // parse is done. The length is passed along because the bytes carry no terminating zero.
    auto record = engine::FromJson<LocalData>(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!record) {
        // The raw error may quote part of the save, so it is cut before it reaches the log.
        LoadFailed(savePath, JsonErrorForLog(record.Error()));
        return nullptr;
    }
    return record.TakeValue();
}

// Keeps the text before the first "; last read": "bad number; last read 12x" becomes "bad number".
// An error without that marker is returned whole, so the marker must match the wording the JSON
// reader uses, or quoted input would reach the log.
std::string SerializationManager::JsonErrorForLog(const std::string& error) {
    const std::size_t quote = error.find("; last read");
    return quote == std::string::npos ? error : error.substr(0, quote);
}

engine::NrbfFormatter SerializationManager::GetFormatter() { return engine::NrbfFormatter{}; }

std::vector<std::uint8_t> SerializationManager::Serialize(const LocalData& saveData) { return GetFormatter().Serialize(saveData); }

std::vector<std::uint8_t> SerializationManager::Serialize(const RemoteData& saveData) { return GetFormatter().Serialize(saveData); }

Opened SerializationManager::Deserialize(std::span<const std::uint8_t> payload, std::vector<std::string>* absentFields) {
    engine::NrbfFormatter formatter = GetFormatter();
    auto document = formatter.Parse(payload);
    if (!document) return Opened::Failure(document.Error());
    const engine::NrbfObject* root = document.Value().Root();
    // The null test comes first, as the kind can be read only from an existing root. ClassOf below
    // is reached only for a root of kind Class.
    if (root == nullptr || root->kind != engine::NrbfObject::Kind::Class) return Opened::Failure("the stream's root is not a record");
    // The root's class name picks which of the two trees to build; nothing else is constructed.
    const std::string& name = document.Value().ClassOf(*root).name;
    if (name == LocalData::ClassName) return ReadRoot<LocalData>(formatter, document.Value(), absentFields);
    if (name == RemoteData::ClassName) return ReadRoot<RemoteData>(formatter, document.Value(), absentFields);
    // A root of another class, such as ScoreData, ends here as a failure that names the class.
    return Opened::Failure("the stream holds a " + name + ", not a save record");
}

Bytes SerializationManager::Encrypt(std::span<const std::uint8_t> payload) const { return engine::Aes::Encrypt(payload, _key); }

Bytes SerializationManager::Decrypt(std::span<const std::uint8_t> file) const { return engine::Aes::Decrypt(file, _key); }

Opened SerializationManager::Open(std::span<const std::uint8_t> file, std::vector<std::string>* absentFields) const {
    auto payload = Decrypt(file);
    if (!payload) return Opened::Failure(payload.Error());
    return Deserialize(payload.Value(), absentFields);
}

// Runs every check before AtomicFile::Write, the one step that touches the save on disk, so each
// early return leaves the existing file alone.
bool SerializationManager::WriteSealed(const std::string& savePath, const std::vector<std::uint8_t>& payload) {
    // What the reader would refuse is not written: the previous file stays, readable.
    if (auto readable = Deserialize(payload); !readable) {
        SaveFailed(savePath, "the save would not read back: " + readable.Error());
        return false;
    }
    auto sealed = Encrypt(payload);
    if (!sealed) {
        SaveFailed(savePath, sealed.Error());
        return false;
    }
    // Measured after encryption, because the sealed form is what the reader's limit applies to.
    // The 16-byte IV and the padding count too: a 100-byte payload is padded to 112 and sealed as
    // 128. Exactly 4194304 bytes still passes, which leaves room for a payload of at most 4194287.
    if (sealed.Value().size() > MAX_SAVE_FILE_BYTES) {
        SaveFailed(savePath, "the save would be " + std::to_string(sealed.Value().size()) + " bytes, more than the " +
                                 std::to_string(MAX_SAVE_FILE_BYTES) + " a save may hold");
        return false;
    }
    if (auto written = engine::AtomicFile::Write(savePath, std::span<const std::uint8_t>(sealed.Value())); !written) {
        SaveFailed(savePath, written.Error());
        return false;
    }
    return true;
}

// The JSON text is written as it is, so its own length in bytes is what the limit is checked
// against.
bool SerializationManager::WritePlain(const std::string& savePath, const std::string& text) {
    if (text.size() > MAX_SAVE_FILE_BYTES) {
        SaveFailed(savePath, "the save would be " + std::to_string(text.size()) + " bytes, more than the " +
                                 std::to_string(MAX_SAVE_FILE_BYTES) + " a save may hold");
        return false;
    }
    if (auto written = engine::AtomicFile::Write(savePath, std::string_view(text)); !written) {
        SaveFailed(savePath, written.Error());
        return false;
    }
    return true;
}

}  // namespace tilvo
