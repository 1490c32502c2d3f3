/*
 * Turns a level and a text into one bounded line and hands it to stderr and to the registered
 * sinks. Settings and sinks live in a single LogState guarded by its mutex; detail::Emit copies
 * what it needs under that lock and writes after releasing it. LogCapture registers itself as a
 * sink and keeps the lines in memory, under a mutex of its own, for later lookups.
 */
#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

namespace tilvo::engine {

namespace {
// TILVO_LOG_LEVEL, else info; TILVO_LOG_QUIET, the older switch, stands for "error".
LogLevel LevelFromEnvironment() {
    // A set but unknown level ends in info even when TILVO_LOG_QUIET is set; only an unset or
    // empty one lets that switch decide.
    if (const char* name = std::getenv("TILVO_LOG_LEVEL"); name && *name) {
        if (const auto level = ParseLogLevel(name)) return *level;
        // Written straight to stderr, because this runs while State() builds its static; logging
        // here would enter State() again during that construction, which is undefined.
        std::fprintf(stderr, "[warning] TILVO_LOG_LEVEL: unknown level \"%s\" (error, warning, info, debug); info is used\n", name);
        return LogLevel::Info;
    }
    return std::getenv("TILVO_LOG_QUIET") ? LogLevel::Error : LogLevel::Info;
}
// systemd points stderr at the journal and names that stream "device:inode" in JOURNAL_STREAM.
bool StderrIsJournal() {
    const char* stream = std::getenv("JOURNAL_STREAM");
    struct stat st {};
    if (!stream || fstat(2, &st) != 0) return false;
    unsigned long long device = 0, inode = 0;
    // Child processes inherit the variable, so its presence proves nothing; only a match with the
    // file behind descriptor 2 shows that stderr still is the journal.
    return std::sscanf(stream, "%llu:%llu", &device, &inode) == 2 && device == static_cast<unsigned long long>(st.st_dev) &&
           inode == static_cast<unsigned long long>(st.st_ino);
}
struct LogState {
    std::mutex Mutex;
    std::map<int, Log::Sink> Sinks;
    int NextId = 1;
    bool Stderr = true;
    LogLevel StderrLevel = LevelFromEnvironment();
    bool Journal = StderrIsJournal();
};

LogState& State() {
    // Built on first use, with thread-safe initialisation, so code running before main can log;
    // the environment is read at that moment and not again.
    static LogState state;
    return state;
}

// One line, whatever the text holds: control bytes (a new line, an escape sequence that clears a
// terminal) written as \xNN, and a text beyond MaxLogLineBytes cut at a whole character.
std::string OneLine(std::string text) {
    static constexpr char Hex[] = "0123456789abcdef";
    const bool clean = std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
    if (clean && text.size() <= MaxLogLineBytes) return text;
    std::string out;
    out.reserve(std::min(text.size(), MaxLogLineBytes) + 32);
    std::size_t i = 0;
    // The limit applies to the escaped output, where a control byte takes four characters, so out
    // can pass it by up to three bytes.
    for (; i < text.size() && out.size() < MaxLogLineBytes; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) {
            out += "\\x";
            out += Hex[c >> 4];
            out += Hex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    // Text is left over, so the cut may have split a UTF-8 character. Continuation bytes go first,
    // then the lead byte: a trailing C3 A9 is removed whole, even though it was complete.
    if (i < text.size()) {
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();  // a character's tail
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();              // ... and its head
        out += "... (" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}
}  // namespace

std::string_view LogLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        case LogLevel::Debug: return "debug";
    }
    return "info";
}

std::optional<LogLevel> ParseLogLevel(std::string_view name) {
    for (const LogLevel level : {LogLevel::Error, LogLevel::Warning, LogLevel::Info, LogLevel::Debug})
        if (name == LogLevelName(level)) return level;
    return std::nullopt;
}

namespace {
// Ranks the levels apart from their enumerator values; higher is graver, so a warning (2) passes
// an info threshold (1) and debug (0) does not.
int Severity(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return 3;
        case LogLevel::Warning: return 2;
        case LogLevel::Info: return 1;
        case LogLevel::Debug: return 0;
    }
    return 1;
}
}  // namespace

bool IsAtLeast(LogLevel level, LogLevel threshold) { return Severity(level) >= Severity(threshold); }

// Syslog numbers, where lower is graver, the reverse of Severity; Emit puts them in front of the
// line as <N>, which the journal reads as its priority.
int JournalPriority(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return 3;
        case LogLevel::Warning: return 4;
        case LogLevel::Info: return 6;
        case LogLevel::Debug: return 7;
    }
    return 6;
}

void detail::Emit(LogLevel level, std::string text) {
    const LogLine line{level, OneLine(std::move(text))};
    std::vector<Log::Sink> sinks;
    bool toStderr = false, journal = false;
    {
        // Sinks are copied under the lock and called after it: a sink that logs or adds a sink
        // would otherwise lock the same mutex twice.
        std::lock_guard lock(State().Mutex);
        for (auto& [id, sink] : State().Sinks) sinks.push_back(sink);
        toStderr = State().Stderr && IsAtLeast(level, State().StderrLevel);
        journal = State().Journal;
    }
    if (toStderr && journal) {
        std::fprintf(stderr, "<%d>[%s] %s\n", JournalPriority(level), LogLevelName(level).data(), line.Text.c_str());
    } else if (toStderr) {
        std::fprintf(stderr, "[%s] %s\n", LogLevelName(level).data(), line.Text.c_str());
    }
    for (auto& sink : sinks) sink(line);
}

int Log::AddSink(Sink sink) {
    std::lock_guard lock(State().Mutex);
    const int id = State().NextId++;
    State().Sinks.emplace(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    std::lock_guard lock(State().Mutex);
    State().Sinks.erase(id);
}

void Log::SetStderrEnabled(bool enabled) {
    std::lock_guard lock(State().Mutex);
    State().Stderr = enabled;
}

void Log::SetStderrLevel(LogLevel least) {
    std::lock_guard lock(State().Mutex);
    State().StderrLevel = least;
}

LogLevel Log::StderrLevel() {
    std::lock_guard lock(State().Mutex);
    return State().StderrLevel;
}

LogCapture::LogCapture() {
    // The sink keeps this, so the object must stay at its address until the destructor removes the
    // sink.
    _sinkId = Log::AddSink([this](const LogLine& line) {
        std::lock_guard lock(_mutex);
        _lines.push_back(line);
    });
}

LogCapture::~LogCapture() { Log::RemoveSink(_sinkId); }

std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
}

std::vector<std::string> LogCapture::Texts() const {
    std::lock_guard lock(_mutex);
    std::vector<std::string> texts;
    for (const auto& line : _lines) texts.push_back(line.Text);
    return texts;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

bool LogCapture::Contains(LogLevel level, std::string_view text) const {
    std::lock_guard lock(_mutex);
    return std::any_of(_lines.begin(), _lines.end(),
                       [&](const LogLine& l) { return l.Level == level && l.Text == text; });
}

int LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(_mutex);
    // Compares whole texts as OneLine left them, so a line feed has to be searched for as \x0a.
    return static_cast<int>(std::count_if(_lines.begin(), _lines.end(), [&](const LogLine& l) { return l.Text == text; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(_mutex);
    _lines.clear();
}

}  // namespace tilvo::engine
