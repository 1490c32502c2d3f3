/*
 * Inspects and rewrites the game's encrypted save files from the command line. Run sorts the
 * arguments into options and plain words, builds one Command with the chosen key, and picks a
 * method by the first word and the word count. The commands load and store files through Read and
 * Write, leave encryption and save parsing to SerializationManager, and return the process's exit
 * status. Requested JSON, help and version text go to the output stream, while diagnostics go to
 * the error stream, so a dump can be piped on as pure JSON.
 */
#include "SaveTool.h"

#include "BuildSettings.h"

#include "engine/core/Credentials.h"
#include "engine/serialization/AtomicFile.h"
#include "engine/serialization/Json.h"
#include "engine/serialization/NrbfJson.h"
#include "engine/serialization/NrbfReader.h"
#include "persistence/DeviceId.h"
#include "persistence/SerializationManager.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <span>

namespace tilvo {

namespace {

using Json = nlohmann::ordered_json;

// HelpText states these numbers to users, so the two must change together.
constexpr int Done = 0;
constexpr int Failed = 1;
constexpr int Usage = 2;

constexpr const char* UsageText =
    "usage: tilvo-save [--key HEX] dump FILE\n"
    "       tilvo-save [--key HEX] decrypt FILE OUT\n"
    "       tilvo-save [--key HEX] encrypt IN OUT\n"
    "       tilvo-save [--key HEX] create local|remote OUT\n";

constexpr const char* HelpText =
    "Looks into and repairs the game's save files (tilvo.local.save, tilvo.remote.save).\n"
    "  dump FILE                the record tree as indented JSON, credentials masked\n"
    "  decrypt FILE OUT         the decrypted MS-NRBF payload\n"
    "  encrypt IN OUT           the reverse: IN must hold a save tree\n"
    "  create local|remote OUT  a fresh default tree, to replace a damaged save\n"
    "  --key HEX                another AES key than the build's (32 hex digits)\n"
    "  --help                   this text\n"
    "  --version                the tool's version\n"
    "Exit status: 0 done, 1 the file could not be read, decrypted, parsed or written, 2 bad usage.\n";

// Changes the tree in place, so it must run after the JSON is built and before it is printed.
// Numbers, booleans and nulls match neither branch and stay as they are.
void Mask(Json& node) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (it.value().is_string() && engine::IsCredentialKey(it.key())) {
                it.value() = engine::MaskSecret(it.value().get<std::string>());
            } else {
                // A container under a credential key is not replaced as a whole; its own keys are
                // judged one by one.
                Mask(it.value());
            }
        }
    } else if (node.is_array()) {
        for (auto& item : node) Mask(item);
    }
}

// The JSON form of the tree plus what the wire form leaves out but a person wants to see: the
// pieces of a game in progress (of the usual modes and the daily one).
Json TreeJson(const SaveRecord& record) {
    if (const auto* local = std::get_if<std::unique_ptr<LocalData>>(&record)) {
        Json json = Json::parse(engine::ToJson(**local));
        // The names must equal the keys ToJson gives these two fields, since the pieces are
        // attached to the objects found there.
        const std::pair<const char*, const GameData*> games[] = {{"Game", (*local)->Game.get()}, {"DailyGame", (*local)->DailyGame.get()}};
        for (const auto& [field, game] : games) {
            // The pointers are tested first because indexing a mutable JSON object with an absent
            // key would insert a null.
            if (!game || !game->pieces || !json[field].is_object()) continue;
            Json pieces = Json::object();
            for (const auto& [name, piece] : *game->pieces) pieces[name] = Json::parse(engine::ToJson(piece));
            json[field]["pieces"] = std::move(pieces);
        }
        return json;
    }
    // Whatever is not LocalData is taken for RemoteData; std::get throws if the variant holds
    // anything else.
    return Json::parse(engine::ToJson(*std::get<std::unique_ptr<RemoteData>>(record)));
}

std::string_view RootName(const SaveRecord& record) {
    return std::holds_alternative<std::unique_ptr<LocalData>>(record) ? LocalData::ClassName : RemoteData::ClassName;
}

// Keeps references to the two streams, so it must not outlive them.
class Command {
public:
    Command(const engine::AesKey& key, std::ostream& out, std::ostream& err) : _files(key), _out(out), _err(err) {}

    // When Open refuses the file, the dump falls back to the raw records and the status is Failed
    // even if they could be printed.
    int Dump(const std::string& file) {
        auto bytes = Read(file);
        if (!bytes) return Failed;
        auto record = _files.Open(*bytes);
        if (!record) return DumpRecords(file, *bytes, record.Error());
        Json json = TreeJson(record.Value());
        Mask(json);
        _err << "tilvo-save: " << file << ": " << RootName(record.Value()) << "\n";
        // Bytes that are not valid UTF-8 are printed as replacement characters; the default
        // handler would throw instead.
        _out << json.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
        return Done;
    }

    // Status 1 does not mean that no file was written, as the payload is checked only after it is
    // stored. The bytes are written as decrypted, without the masking a dump applies.
    int Decrypt(const std::string& file, const std::string& outPath) {
        auto bytes = Read(file);
        if (!bytes) return Failed;
        auto payload = _files.Decrypt(*bytes);
        if (!payload) return Fail("cannot decrypt " + file + ": " + payload.Error());
        if (!Write(outPath, payload.Value())) return Failed;
        // The payload is written even when damaged: that is when someone needs to look at it.
        if (auto record = SerializationManager::Deserialize(payload.Value()); !record) {
            return Fail("wrote " + outPath + ", but it is not a readable save: " + record.Error());
        }
        return Done;
    }

    int Encrypt(const std::string& inPath, const std::string& outPath) {
        auto payload = Read(inPath);
        if (!payload) return Failed;
        // Parsing serves only as a check: the record is dropped and the bytes that were read are
        // encrypted, not a re-serialized copy.
        if (auto record = SerializationManager::Deserialize(*payload); !record) {
            return Fail(inPath + " is not a save tree: " + record.Error());
        }
        auto sealed = _files.Encrypt(*payload);
        if (!sealed) return Fail("cannot encrypt " + inPath + ": " + sealed.Error());
        return Write(outPath, sealed.Value()) ? Done : Failed;
    }

    // An unknown kind returns before anything is encrypted or written, so an existing file at the
    // output path stays untouched.
    int Create(const std::string& kind, const std::string& outPath) {
        // No LocalId: the game that loads the save fills in its own device's id.
        DeviceId::UseFixedId("");
        std::vector<std::uint8_t> payload;
        if (kind == "local") {
            payload = SerializationManager::Serialize(LocalData());
        } else if (kind == "remote") {
            payload = SerializationManager::Serialize(RemoteData());
        } else {
            _err << "tilvo-save: create takes local or remote, not \"" << kind << "\"\n" << UsageText;
            return Usage;
        }
        auto sealed = _files.Encrypt(payload);
        if (!sealed) return Fail("cannot encrypt the new save: " + sealed.Error());
        return Write(outPath, sealed.Value()) ? Done : Failed;
    }

private:
    // A save the game refused (a copy it set aside) shows what its stream still holds, when it
    // decrypts and parses: the records as they are, credentials masked.
    int DumpRecords(const std::string& file, const std::vector<std::uint8_t>& bytes, const std::string& why) {
        auto payload = _files.Decrypt(bytes);
        // Reports why the save was refused in the first place, not the second decryption's own
        // error.
        if (!payload) return Fail("cannot read " + file + ": " + why);
        auto document = engine::NrbfReader::Parse(payload.Value());
        // Without a MAC, about one key in 256 decrypts to a valid padding, so a stream that then
        // fails to parse is as likely a wrong key as a damaged file.
        if (!document) return Fail("cannot read " + file + ": " + why + " (wrong key or damaged file)");
        Json json = engine::NrbfJson::FromDocument(document.Value());
        Mask(json);
        _err << "tilvo-save: " << file << ": not a readable save (" << why << "); its records as stored:\n";
        _out << json.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
        // Still a failure, although records were printed, so a script can tell this from a
        // readable save.
        return Failed;
    }

    // Returns the status so that a caller can report and leave in one statement.
    int Fail(const std::string& message) {
        _err << "tilvo-save: " << message << "\n";
        return Failed;
    }

    // Reports its own failure, so callers return Failed without a second message.
    std::optional<std::vector<std::uint8_t>> Read(const std::string& path) {
        auto bytes = engine::AtomicFile::Read(path);
        if (!bytes) {
            Fail("cannot read " + path + ": " + bytes.Error());
            return std::nullopt;
        }
        return bytes.TakeValue();
    }

    // Like Read, it has already printed the reason when it returns false.
    bool Write(const std::string& path, std::span<const std::uint8_t> bytes) {
        if (auto written = engine::AtomicFile::Write(path, bytes); !written) {
            Fail("cannot write " + path + ": " + written.Error());
            return false;
        }
        return true;
    }

    SerializationManager _files;
    std::ostream& _out;
    std::ostream& _err;
};

}  // namespace

int SaveTool::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::vector<std::string> words;
    std::optional<engine::AesKey> key;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--key") {
            if (i + 1 >= args.size()) {
                err << "tilvo-save: --key needs 32 hex digits\n" << UsageText;
                return Usage;
            }
            // Steps over the value so that it does not become a word: --key HEX dump FILE leaves
            // just dump and FILE. If the option is repeated, the last one wins.
            auto parsed = engine::AesKey::FromHex(args[++i]);
            if (!parsed) {
                err << "tilvo-save: bad --key: " << parsed.Error() << "\n";
                return Usage;
            }
            key = parsed.Value();
        } else if (args[i] == "--version") {
            // Takes effect as soon as it is reached, so a bad --key earlier in the line is
            // reported instead, and later arguments are not looked at.
            out << "tilvo-save " << build::PackageVersion << "\n";
            return Done;
        } else if (args[i] == "-h" || args[i] == "--help") {
            out << UsageText << HelpText;
            return Done;
        } else {
            // Unknown options land here too. A misspelt --kye HEX dump FILE makes --kye the verb,
            // which matches no command and ends in the usage text.
            words.push_back(args[i]);
        }
    }
    Command command(key.value_or(engine::AesKey::BuildDefault()), out, err);
    const std::string verb = words.empty() ? "" : words[0];
    // The counts include the verb and must match exactly, so a missing or extra word falls through
    // to the usage text.
    if (verb == "dump" && words.size() == 2) return command.Dump(words[1]);
    if (verb == "decrypt" && words.size() == 3) return command.Decrypt(words[1], words[2]);
    if (verb == "encrypt" && words.size() == 3) return command.Encrypt(words[1], words[2]);
    // Create judges the kind itself, which lets its message name the wrong word.
    if (verb == "create" && words.size() == 3) return command.Create(words[1], words[2]);
    err << UsageText;
    return Usage;
}

}  // namespace tilvo
