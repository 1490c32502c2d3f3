#include "engine/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace tilvo::engine {

namespace {
struct LogState {
    std::mutex Mutex;
    std::map<int, Log::Sink> Sinks;
    int NextId = 1;
    bool Stderr = std::getenv("TILVO_LOG_QUIET") == nullptr;
};

LogState& State() {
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
    }
    return "info";
}

void detail::Emit(LogLevel level, std::string text) {
    const LogLine line{level, OneLine(std::move(text))};
    std::vector<Log::Sink> sinks;
    bool toStderr = false;
    {
        std::lock_guard lock(State().Mutex);
        for (auto& [id, sink] : State().Sinks) sinks.push_back(sink);
        toStderr = State().Stderr;
    }
    if (toStderr) std::fprintf(stderr, "[%s] %s\n", LogLevelName(level).data(), line.Text.c_str());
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

LogCapture::LogCapture() {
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
    return static_cast<int>(std::count_if(_lines.begin(), _lines.end(), [&](const LogLine& l) { return l.Text == text; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(_mutex);
    _lines.clear();
}

}  // namespace tilvo::engine
