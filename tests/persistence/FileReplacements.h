// Counts how often files in a folder are replaced, as the atomic writer replaces a save (a new
// file, <name>.<12 hex>.tmp, renamed over the old one), with inotify: what a test reads instead
// of the writer's word. It counts the temporaries moved away, each of its own name: the kernel
// folds a run of identical events (the target's name, each time) into one.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <map>
#include <string>

namespace tilvo::testing {

class FileReplacements {
public:
    explicit FileReplacements(const std::filesystem::path& folder) : _fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (_fd >= 0) inotify_add_watch(_fd, folder.c_str(), IN_MOVED_FROM);
    }
    ~FileReplacements() {
        if (_fd >= 0) ::close(_fd);
    }
    FileReplacements(const FileReplacements&) = delete;
    FileReplacements& operator=(const FileReplacements&) = delete;

    bool Watching() const { return _fd >= 0; }
    // Replacements of `name` seen since the watch began.
    int Count(const std::string& name) {
        Drain();
        return _counts[name];
    }

private:
    void Drain() {
        alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
        for (;;) {
            const ssize_t size = ::read(_fd, buffer, sizeof buffer);
            if (size <= 0) return;  // EAGAIN: nothing more for now
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0) {
                    const std::string name = event->name;
                    constexpr std::size_t Suffix = 1 + 12 + 4;  // ".<12 hex>.tmp"
                    if (name.size() > Suffix && name.ends_with(".tmp")) ++_counts[name.substr(0, name.size() - Suffix)];
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

    int _fd;
    std::map<std::string, int> _counts;
};

}  // namespace tilvo::testing
