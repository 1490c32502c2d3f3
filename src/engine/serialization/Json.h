// The engine's JSON utility: a record to JSON text and back, driven by the record's one field list
// (engine/core/Record.h). The same form is the backend's wire text, so it is exact:
//   - keys in declaration order, no whitespace (ToJson); ToJsonIndented is for people and tools;
//   - bool as true/false, int32/int64 as exact integers, float as the shortest text that reads back
//     to the same float (83.52f is "83.52"), strings always strings (never null);
//   - nested records as objects (a null nested record as null), lists as arrays;
//   - dictionaries (RecordMap fields) are not written.
// Reading starts from R{} (the record's defaults) and overwrites only the keys that are present:
// unknown keys are ignored, missing keys keep the default, and a value of the wrong JSON type
// (null included) also keeps the default, so one odd field never costs the player the whole save.
// Text that is not one JSON object is a failure with a description; nothing throws.
#pragma once

#include "engine/core/Record.h"
#include "engine/serialization/Outcome.h"
#include "engine/serialization/internal/JsonText.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tilvo::engine {

namespace json_detail {

template <class T>
constexpr bool IsMapField() {
    if constexpr (IsUniquePtr<T>::value) {
        return IsRecordMap<typename IsUniquePtr<T>::Element>::value;
    } else {
        return IsRecordMap<T>::value;
    }
}

class TextWriter {
public:
    explicit TextWriter(int indent) : _indent(indent) {}

    template <IsRecord R>
    void Record(const R& record) {
        _out += '{';
        bool first = true;
        ++_level;
        ForEachField(record, [&](std::string_view name, const auto& value) {
            using T = std::remove_cvref_t<decltype(value)>;
            if constexpr (!IsMapField<T>()) {
                Separator(first);
                AppendString(_out, name);
                _out += _indent > 0 ? ": " : ":";
                Value(value);
            }
        });
        --_level;
        if (!first) NewLine();
        _out += '}';
    }

    std::string Take() { return std::move(_out); }

private:
    template <class T>
    void Value(const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            _out += value ? "true" : "false";
        } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
            AppendInteger(_out, value);
        } else if constexpr (std::is_same_v<T, float>) {
            AppendFloat(_out, value);
        } else if constexpr (std::is_same_v<T, std::string>) {
            AppendString(_out, value);
        } else if constexpr (IsUniquePtr<T>::value) {
            if (value) {
                Record(*value);
            } else {
                _out += "null";
            }
        } else if constexpr (IsVector<T>::value) {
            _out += '[';
            bool first = true;
            ++_level;
            for (const auto& item : value) {
                Separator(first);
                Value(item);
            }
            --_level;
            if (!first) NewLine();
            _out += ']';
        } else {
            static_assert(IsRecord<T>, "field type the JSON form does not know");
            Record(value);
        }
    }

    void Separator(bool& first) {
        if (!first) _out += ',';
        first = false;
        NewLine();
    }
    void NewLine() {
        if (_indent <= 0) return;
        _out += '\n';
        _out.append(static_cast<std::size_t>(_indent * _level), ' ');
    }

    int _indent;
    int _level = 0;
    std::string _out;
};

template <class Int>
bool ReadInteger(const nlohmann::json& json, Int& field) {
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return false;
        field = static_cast<Int>(value);
        return true;
    }
    if (json.is_number_integer()) {
        const auto value = json.get<std::int64_t>();
        if (value < std::numeric_limits<Int>::min() || value > std::numeric_limits<Int>::max()) return false;
        field = static_cast<Int>(value);
        return true;
    }
    return false;
}

template <IsRecord R>
void ReadFields(const nlohmann::json& object, R& record);

template <class T>
void ReadValue(const nlohmann::json& json, T& field) {
    if constexpr (std::is_same_v<T, bool>) {
        if (json.is_boolean()) field = json.get<bool>();
    } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
        ReadInteger(json, field);
    } else if constexpr (std::is_same_v<T, float>) {
        if (json.is_number_float()) {
            if (const auto value = FloatFromJsonNumber(json.get<double>())) field = *value;
        } else if (json.is_number_unsigned()) {
            field = static_cast<float>(json.get<std::uint64_t>());
        } else if (json.is_number_integer()) {
            field = static_cast<float>(json.get<std::int64_t>());
        }
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (json.is_string()) field = json.get_ref<const std::string&>();
    } else if constexpr (IsMapField<T>()) {
        // Dictionaries are not part of the JSON form.
    } else if constexpr (IsUniquePtr<T>::value) {
        if (!json.is_object()) return;
        if (!field) field = std::make_unique<typename IsUniquePtr<T>::Element>();
        ReadFields(json, *field);
    } else if constexpr (IsVector<T>::value) {
        if (!json.is_array()) return;
        using Element = typename IsVector<T>::Element;
        T items;
        items.reserve(json.size());
        for (const auto& item : json) {
            Element element{};
            ReadValue(item, element);
            items.push_back(std::move(element));
        }
        field = std::move(items);
    } else {
        static_assert(IsRecord<T>, "field type the JSON form does not know");
        if (json.is_object()) ReadFields(json, field);
    }
}

template <IsRecord R>
void ReadFields(const nlohmann::json& object, R& record) {
    ForEachField(record, [&](std::string_view name, auto& field) {
        const auto it = object.find(name);
        if (it != object.end()) ReadValue(*it, field);
    });
}

}  // namespace json_detail

// Compact wire text: keys in declaration order, no whitespace.
template <IsRecord R>
std::string ToJson(const R& record) {
    json_detail::TextWriter writer(0);
    writer.Record(record);
    return writer.Take();
}

// The same mapping laid out with `indent` spaces per level, for tools and dumps.
template <IsRecord R>
std::string ToJsonIndented(const R& record, int indent = 2) {
    json_detail::TextWriter writer(indent);
    writer.Record(record);
    return writer.Take();
}

// A new record from JSON text: the record's defaults, then the keys that are present.
template <IsRecord R>
Outcome<std::unique_ptr<R>> FromJson(std::string_view text) {
    auto parsed = json_detail::ParseObject(text);
    if (!parsed) return Outcome<std::unique_ptr<R>>::Failure(parsed.Error());
    auto record = std::make_unique<R>();
    json_detail::ReadFields(parsed.Value(), *record);
    return Outcome<std::unique_ptr<R>>::Success(std::move(record));
}

}  // namespace tilvo::engine
