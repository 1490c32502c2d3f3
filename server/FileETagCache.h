// The ETags of content files, each computed once per version of its file (size, change time,
// inode) instead of on every request: hashing a file costs a read of all of it.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tilvo::server {

class FileETagCache {
public:
    static constexpr size_t MAX_FILES = 8192;  // then it starts again from nothing

    // The quoted SHA-256 of the file's bytes (FileReply::ETagOf); nothing when it cannot be read.
    std::optional<std::string> Get(const std::filesystem::path& file);

private:
    struct Version {
        uintmax_t Size = 0;
        int64_t ChangedNs = 0;
        uint64_t Inode = 0;
        bool operator==(const Version&) const = default;
    };
    struct Entry {
        Version Of;
        std::string Tag;
    };
    std::mutex _mutex;
    std::map<std::string, Entry> _entries;
};

}  // namespace tilvo::server
