/*
 * Looks a file's tag up by path and accepts it only if the file's current stat data equal those
 * stored with it, else hashes the file anew.
 */
#include "server/FileETagCache.h"

#include "server/FileReply.h"

#include <sys/stat.h>

namespace tilvo::server {

std::optional<std::string> FileETagCache::Get(const std::filesystem::path& file) {
    // Taken before hashing: if the file changes in between, the tag is stored under the old
    // version and the next call hashes again.
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    const Version version{static_cast<uintmax_t>(info.st_size), int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec,
                          static_cast<uint64_t>(info.st_ino)};
    {
        std::lock_guard lock(_mutex);
        const auto it = _entries.find(file.string());
        if (it != _entries.end() && it->second.Of == version) return it->second.Tag;
    }
    // Hashed outside the lock; two first requests for one file may both hash it.
    auto tag = FileReply::ETagOf(file);
    if (!tag) return std::nullopt;
    std::lock_guard lock(_mutex);
    if (_entries.size() >= MAX_FILES) _entries.clear();
    _entries[file.string()] = Entry{version, *tag};
    return tag;
}

}  // namespace tilvo::server
