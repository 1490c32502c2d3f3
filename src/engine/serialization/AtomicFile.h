// Whole-file reads and crash-safe whole-file replacement. A write goes to a new temporary file in
// the target's folder, is flushed and synced, and is renamed over the target; then the folder is
// synced so the rename itself survives a power cut. Until the rename, the old file is untouched;
// on any failure the temporary file is removed and the old file stays as it was.
#pragma once

#include "engine/serialization/Outcome.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace tilvo::engine {

class AtomicFile {
public:
    // A step that tests can make fail, as a full disk or a failing device would.
    enum class Fault { None, Write, Sync, Rename };

    static Outcome<void> Write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, Fault fault = Fault::None);
    static Outcome<void> Write(const std::filesystem::path& target, std::string_view text, Fault fault = Fault::None);
    static Outcome<std::vector<std::uint8_t>> Read(const std::filesystem::path& path);  // the whole file
};

}  // namespace tilvo::engine
