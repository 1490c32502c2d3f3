// The result of an operation that can fail: a value, or the failure's own description.
// File and format errors are values here, never exceptions (the game loop must not see one).
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tilvo::engine {

template <class T>
class [[nodiscard]] Outcome {
public:
    static Outcome Success(T value) { return Outcome(std::move(value), {}); }
    static Outcome Failure(std::string error) { return Outcome(std::nullopt, std::move(error)); }

    bool Ok() const { return _value.has_value(); }
    explicit operator bool() const { return Ok(); }
    T& Value() { return *_value; }                       // only when Ok()
    const T& Value() const { return *_value; }
    T TakeValue() { return std::move(*_value); }
    const std::string& Error() const { return _error; }  // empty when Ok()

private:
    Outcome(std::optional<T> value, std::string error) : _value(std::move(value)), _error(std::move(error)) {}
    std::optional<T> _value;
    std::string _error;
};

template <>
class [[nodiscard]] Outcome<void> {
public:
    static Outcome Success() { return Outcome(true, {}); }
    static Outcome Failure(std::string error) { return Outcome(false, std::move(error)); }

    bool Ok() const { return _ok; }
    explicit operator bool() const { return _ok; }
    const std::string& Error() const { return _error; }

private:
    Outcome(bool ok, std::string error) : _ok(ok), _error(std::move(error)) {}
    bool _ok;
    std::string _error;
};

}  // namespace tilvo::engine
