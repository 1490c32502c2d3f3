// Logging with three levels and "{0}"-style positional placeholders, plus debug lines below them.
// Booleans print as "True"/"False", floats as the shortest text that reads back the same.
// Every line reaches every sink; the stderr sink writes those at its level or more severe
// (TILVO_LOG_LEVEL or --log-level: error, warning, info, debug; info by default), each with the
// journal's priority in front ("<3>" error ... "<7>" debug) when stderr is the systemd journal.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tilvo::engine {

enum class LogLevel { Info, Warning, Error, Debug };

// Every line is one line: control bytes in it are written as \xNN, and a line longer than this is
// cut, "... (N bytes)" saying how long it was (outside values are cut far shorter where they are
// logged: ReplyForLog).
inline constexpr std::size_t MaxLogLineBytes = 8192;

struct LogLine {
    LogLevel Level;
    std::string Text;
    bool operator==(const LogLine&) const = default;
};

std::string_view LogLevelName(LogLevel level);
std::optional<LogLevel> ParseLogLevel(std::string_view name);  // "error", "warning", "info", "debug"
bool IsAtLeast(LogLevel level, LogLevel threshold);              // as severe as the threshold or more
int JournalPriority(LogLevel level);                             // syslog's: 3 error, 4 warning, 6 info, 7 debug

namespace detail {
template <class T>
decltype(auto) LogArg(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return std::string_view(value ? "True" : "False");
    } else {
        return (value);
    }
}
void Emit(LogLevel level, std::string text);
}  // namespace detail

class Log {
public:
    using Sink = std::function<void(const LogLine&)>;

    template <class... Args>
    static void Info(fmt::format_string<decltype(detail::LogArg(std::declval<const Args&>()))...> format, const Args&... args) {
        detail::Emit(LogLevel::Info, fmt::format(format, detail::LogArg(args)...));
    }
    template <class... Args>
    static void Warning(fmt::format_string<decltype(detail::LogArg(std::declval<const Args&>()))...> format, const Args&... args) {
        detail::Emit(LogLevel::Warning, fmt::format(format, detail::LogArg(args)...));
    }
    template <class... Args>
    static void Error(fmt::format_string<decltype(detail::LogArg(std::declval<const Args&>()))...> format, const Args&... args) {
        detail::Emit(LogLevel::Error, fmt::format(format, detail::LogArg(args)...));
    }
    template <class... Args>
    static void Debug(fmt::format_string<decltype(detail::LogArg(std::declval<const Args&>()))...> format, const Args&... args) {
        detail::Emit(LogLevel::Debug, fmt::format(format, detail::LogArg(args)...));
    }
    // Plain text without placeholder processing (texts built by concatenation may hold braces).
    static void DebugText(std::string text) { detail::Emit(LogLevel::Debug, std::move(text)); }
    static void InfoText(std::string text) { detail::Emit(LogLevel::Info, std::move(text)); }
    static void WarningText(std::string text) { detail::Emit(LogLevel::Warning, std::move(text)); }
    static void ErrorText(std::string text) { detail::Emit(LogLevel::Error, std::move(text)); }

    static int AddSink(Sink sink);       // returns an id for RemoveSink
    static void RemoveSink(int id);
    static void SetStderrEnabled(bool enabled);  // the default stderr sink, on unless a tool turns it off
    static void SetStderrLevel(LogLevel least);  // the least severe level the stderr sink writes
    static LogLevel StderrLevel();
};

// Collects every log line while alive; tests assert exact texts with it.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    std::vector<std::string> Texts() const;
    bool Contains(std::string_view text) const;                    // an exact line
    bool Contains(LogLevel level, std::string_view text) const;
    int Count(std::string_view text) const;
    void Clear();

private:
    int _sinkId;
    mutable std::mutex _mutex;
    std::vector<LogLine> _lines;
};

}  // namespace tilvo::engine
