// Logging with three levels and "{0}"-style positional placeholders.
// Booleans print as "True"/"False", floats as the shortest text that reads back the same.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tilvo::engine {

enum class LogLevel { Info, Warning, Error };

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
    // Plain text without placeholder processing (texts built by concatenation may hold braces).
    static void InfoText(std::string text) { detail::Emit(LogLevel::Info, std::move(text)); }
    static void WarningText(std::string text) { detail::Emit(LogLevel::Warning, std::move(text)); }
    static void ErrorText(std::string text) { detail::Emit(LogLevel::Error, std::move(text)); }

    static int AddSink(Sink sink);       // returns an id for RemoveSink
    static void RemoveSink(int id);
    static void SetStderrEnabled(bool enabled);  // the default stderr sink; on unless TILVO_LOG_QUIET is set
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
