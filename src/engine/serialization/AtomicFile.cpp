/*
 * Replaces and reads whole files through POSIX calls, with failures returned as text that carries
 * the system's error message. Write takes a fresh name from TemporaryPath, creates that file
 * exclusively, fills it with WriteAll, then syncs, closes and renames it, in that order; a failed
 * step up to the rename unlinks the temporary. Read checks the path before the open and the
 * descriptor after it, then reads up to a byte limit. RemoveStaleTemporaries recognises leftovers
 * by the name pattern TemporaryPath builds, so the two must change together.
 */
#include "engine/serialization/AtomicFile.h"

#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace tilvo::engine {

namespace {

// Takes the error number as an argument because a later close or unlink may overwrite errno.
std::string SystemError(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// A name no other writer uses: the target's name, a random suffix, ".tmp".
std::filesystem::path TemporaryPath(const std::filesystem::path& target) {
    unsigned char random[6]{};
    if (RAND_bytes(random, sizeof random) != 1) {
        // Without random bytes the process id fills the buffer: on a 64-bit little-endian machine
        // id 0x1234 gives the suffix 341200000000. The smaller of both sizes keeps the copy inside
        // either object.
        const auto fallback = static_cast<unsigned long>(::getpid());
        std::memcpy(random, &fallback, std::min(sizeof random, sizeof fallback));
    }
    std::string suffix = ".";
    static constexpr char Hex[] = "0123456789abcdef";
    for (const unsigned char byte : random) {
        suffix += Hex[byte >> 4];
        suffix += Hex[byte & 0xF];
    }
    // Appending to the path text adds no separator, so the temporary stays in the target's folder.
    // A rename cannot cross file systems, so it must not move elsewhere.
    auto path = target;
    path += suffix + ".tmp";
    return path;
}

// Owns one descriptor and closes it on scope exit; a negative value means it owns none. Copying is
// deleted because two owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : _fd(fd) {}
    ~FileDescriptor() {
        if (_fd >= 0) ::close(_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return _fd; }
    // Hands the descriptor to the caller, who must close it; the destructor then finds -1 and does
    // nothing.
    int Release() { return std::exchange(_fd, -1); }

private:
    int _fd;
};

// Returns false with errno still set by the failed write, which the caller reports.
bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        // One call may take only part of the data: if 4 of 10 bytes go out, the next round writes
        // 6 from offset 4.
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

Outcome<void> AtomicFile::Write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, Fault fault) {
    const std::filesystem::path temporary = TemporaryPath(target);
    // O_EXCL makes an existing file of that name an error, so another writer's temporary is never
    // truncated.
    FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (file.Get() < 0) return Outcome<void>::Failure(SystemError("cannot create " + temporary.string(), errno));

    // For failures while the temporary is still open. Releasing the descriptor as it is closed
    // keeps the destructor from closing it a second time.
    const auto fail = [&](const std::string& what, int error) {
        ::close(file.Release());
        ::unlink(temporary.c_str());
        return Outcome<void>::Failure(SystemError(what, error));
    };
    if (fault == Fault::Write) {
        // Half the data reaches the disk before it fills up.
        WriteAll(file.Get(), bytes.data(), bytes.size() / 2);
        return fail("cannot write " + temporary.string(), ENOSPC);
    }
    if (!WriteAll(file.Get(), bytes.data(), bytes.size())) return fail("cannot write " + temporary.string(), errno);
    if (fault == Fault::Sync) return fail("cannot sync " + temporary.string(), EIO);
    // The sync has to come before the rename; otherwise a power cut could leave the target's name
    // on data that never reached the disk.
    if (::fsync(file.Get()) != 0) return fail("cannot sync " + temporary.string(), errno);
    // Closed by hand because the destructor would drop the error. errno is saved before unlink can
    // change it.
    if (::close(file.Release()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        return Outcome<void>::Failure(SystemError("cannot close " + temporary.string(), error));
    }
    const int renameError = fault == Fault::Rename ? EIO : (::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : errno);
    if (renameError != 0) {
        ::unlink(temporary.c_str());
        return Outcome<void>::Failure(SystemError("cannot replace " + target.string(), renameError));
    }
    // Make the new directory entry durable; the data is already in place, so a failure here is
    // no reason to report the save as lost.
    const auto folder = target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
    // A bare name such as save.dat has an empty parent path, so the current folder is opened
    // instead.
    FileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.Get() >= 0) ::fsync(directory.Get());
#if defined(__EMSCRIPTEN__)
    // The browser's files live in memory until the page copies them to IndexedDB: after each write.
    EM_ASM({
        if (Module.tilvoPersist) Module.tilvoPersist();
    });
#endif
    return Outcome<void>::Success();
}

Outcome<void> AtomicFile::Write(const std::filesystem::path& target, std::string_view text, Fault fault) {
    return Write(target, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), fault);
}

Outcome<std::vector<std::uint8_t>> AtomicFile::Read(const std::filesystem::path& path, std::size_t maxBytes) {
    using Bytes = Outcome<std::vector<std::uint8_t>>;
    const auto tooLarge = [&](std::uintmax_t size) {
        return Bytes::Failure("cannot read " + path.string() + ": " + std::to_string(size) + " bytes, more than the " +
                              std::to_string(maxBytes) + " it may hold");
    };
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return Bytes::Failure(SystemError("cannot open " + path.string(), errno));
    if (!S_ISREG(info.st_mode)) return Bytes::Failure("cannot read " + path.string() + ": not a regular file");
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) return tooLarge(static_cast<std::uintmax_t>(info.st_size));
    // Non-blocking, in case something else took the name between the check and the open.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (file.Get() < 0) return Bytes::Failure(SystemError("cannot open " + path.string(), errno));
    // Looks at the file that was really opened, since the name may have changed hands after the
    // first check; info now describes this file.
    if (::fstat(file.Get(), &info) != 0) return Bytes::Failure(SystemError("cannot read " + path.string(), errno));
    if (!S_ISREG(info.st_mode)) return Bytes::Failure("cannot read " + path.string() + ": not a regular file");
    std::vector<std::uint8_t> bytes;
    // Only a hint, capped by the limit; the loop reads until end of file whatever size was
    // reported.
    bytes.reserve(std::min(static_cast<std::size_t>(info.st_size), maxBytes));
    std::uint8_t buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(file.Get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR) continue;
            return Bytes::Failure(SystemError("cannot read " + path.string(), errno));
        }
        if (count == 0) break;
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() + static_cast<std::size_t>(count) > maxBytes) return tooLarge(bytes.size() + static_cast<std::size_t>(count));
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    return Bytes::Success(std::move(bytes));
}

// A temporary that is still being written matches the pattern too, so call this while no write is
// running in the folder.
int AtomicFile::RemoveStaleTemporaries(const std::filesystem::path& folder) {
    std::error_code error;
    int removed = 0;
    // The error_code forms do not throw: a missing folder ends the loop at once and gives 0.
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // <name>.<12 hex>.tmp, as TemporaryPath makes them.
        constexpr std::size_t Suffix = 1 + 12 + 4;
        // In save.dat.0123456789ab.tmp the last 17 characters are the suffix. Requiring a longer
        // name leaves room for the target's own name and keeps the subtraction from wrapping.
        if (name.size() <= Suffix || !name.ends_with(".tmp") || name[name.size() - Suffix] != '.') continue;
        const std::string_view hex = std::string_view(name).substr(name.size() - Suffix + 1, 12);
        if (hex.find_first_not_of("0123456789abcdef") != std::string_view::npos) continue;
        std::error_code ignored;
        if (!it->is_regular_file(ignored)) continue;
        // Counts only files that really went; one that cannot be removed is skipped without an
        // error.
        if (std::filesystem::remove(it->path(), ignored)) ++removed;
    }
    return removed;
}

}  // namespace tilvo::engine
