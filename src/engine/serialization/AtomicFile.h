// Whole-file reads and crash-safe whole-file replacement. A write goes to a new temporary file in
// the target's folder, is flushed and synced, and is renamed over the target; then the folder is
// synced so the rename itself survives a power cut. Until the rename, the old file is untouched;
// on any failure the temporary file is removed and the old file stays as it was.
#pragma once

#include "engine/serialization/Outcome.h"

#include <cstddef>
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
    static constexpr std::size_t DefaultMaxReadBytes = 64u << 20;

    // The whole file. Its kind and size are checked before it is opened for reading: anything but
    // a regular file (a FIFO would block the open for ever) or a file above `maxBytes` is refused.
    static Outcome<std::vector<std::uint8_t>> Read(const std::filesystem::path& path, std::size_t maxBytes = DefaultMaxReadBytes);

    // Removes what a write cut short by a crash left behind in `folder`: files named like this
    // writer's temporaries (<name>.<12 hex digits>.tmp). Returns how many went.
    static int RemoveStaleTemporaries(const std::filesystem::path& folder);
};

}  // namespace tilvo::engine
