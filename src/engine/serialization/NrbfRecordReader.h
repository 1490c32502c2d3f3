// Builds a record tree from a parsed MS-NRBF document. Only the record types named by the
// caller's field lists are ever constructed; the stream's type names are checked, never obeyed.
//   - members are matched by name; a member the stream lacks keeps the record's default, one the
//     record lacks is ignored (older and newer saves still load);
//   - a member of the wrong kind (text for a number, another class) fails the whole read;
//   - numbers read from any integer primitive that fits, floats from Single or Double;
//   - a null string is "", a null nested record stays null, null list slots are skipped;
//   - lists are the generic list class (first _size items of _items) or a bare array;
//     dictionaries the generic dictionary's KeyValuePairs (a missing table is an empty map);
//   - every class and array object belongs to one place in the tree: a second reference to it
//     (a cycle or a shared node) fails, which also bounds the work a hostile stream can cause.
#pragma once

#include "engine/core/Record.h"
#include "engine/serialization/NrbfDocument.h"
#include "engine/serialization/NrbfReader.h"
#include "engine/serialization/Outcome.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace tilvo::engine {

class NrbfRecordReader {
public:
    explicit NrbfRecordReader(const NrbfDocument& document);

    // The root record of `document`, which must be a class named R::ClassName.
    template <IsRecord R>
    Outcome<std::unique_ptr<R>> ReadRoot() {
        const NrbfObject* root = _document.Root();
        auto record = std::make_unique<R>();
        if (!Own(root, "the root") || !ReadClass(*root, *record)) {
            return Outcome<std::unique_ptr<R>>::Failure(_error);
        }
        return Outcome<std::unique_ptr<R>>::Success(std::move(record));
    }

    // The root record's fields the stream lacked or held as null, after ReadRoot: they kept their
    // defaults, which a caller may want to tell from values that were read.
    const std::vector<std::string>& AbsentRootFields() const { return _absentRootFields; }

    // Parses `bytes` and reads the root record in one step.
    template <IsRecord R>
    static Outcome<std::unique_ptr<R>> Read(std::span<const std::uint8_t> bytes, const NrbfLimits& limits = {}) {
        auto document = NrbfReader::Parse(bytes, limits);
        if (!document) return Outcome<std::unique_ptr<R>>::Failure(document.Error());
        return NrbfRecordReader(document.Value()).ReadRoot<R>();
    }

private:
    static constexpr std::size_t MaxDepth = 64;

    template <class T>
    static constexpr bool IsMapPointer() {
        if constexpr (IsUniquePtr<T>::value) {
            return IsRecordMap<typename IsUniquePtr<T>::Element>::value;
        } else {
            return false;
        }
    }

    bool Fail(std::string what);
    bool FailMember(std::string_view className, std::string_view member, std::string_view what);
    // Resolves a reference to a class or array object and claims it; false (with the error set) when
    // it is missing or already claimed.
    bool Own(const NrbfObject* object, std::string_view what);
    const NrbfObject* OwnValue(const NrbfValue& value, std::string_view what);
    bool CheckClass(const NrbfObject& object, std::string_view className);
    bool ReadText(const NrbfValue& value, std::string& text);      // false: not a string
    static bool ReadInteger(const NrbfValue& value, std::int64_t& number);
    static bool ReadFloat(const NrbfValue& value, float& number);
    static bool ReadBool(const NrbfValue& value, bool& flag);
    // The item array and element count of a list value (the generic list class or a bare array).
    const NrbfObject* ListItems(const NrbfValue& value, std::size_t& count, std::string_view what);
    // The key/value pair array of a dictionary value; null with no error when the table is empty.
    const NrbfObject* DictionaryPairs(const NrbfObject& dictionary, std::string_view what);

    template <IsRecord R>
    bool ReadClass(const NrbfObject& object, R& record) {
        if (!CheckClass(object, R::ClassName)) return false;
        if (_depth >= MaxDepth) return Fail("records nested too deeply");
        ++_depth;
        const NrbfClass& info = _document.ClassOf(object);
        ForEachField(record, [&](std::string_view name, auto& field) {
            if (!_error.empty()) return;
            const int index = info.MemberIndex(name);
            const bool absent = index < 0 || static_cast<std::size_t>(index) >= object.values.size() ||
                                object.values[static_cast<std::size_t>(index)].IsNull();
            if (absent && _depth == 1) _absentRootFields.emplace_back(name);
            if (index < 0 || static_cast<std::size_t>(index) >= object.values.size()) return;
            ReadMember(object.values[static_cast<std::size_t>(index)], field, R::ClassName, name);
        });
        --_depth;
        return _error.empty();
    }

    template <class T>
    bool ReadMember(const NrbfValue& value, T& field, std::string_view owner, std::string_view name) {
        if constexpr (std::is_same_v<T, bool>) {
            if (!ReadBool(value, field)) return FailMember(owner, name, "expected a Boolean");
        } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t>) {
            std::int64_t number = 0;
            if (!ReadInteger(value, number) || number < std::numeric_limits<T>::min() || number > std::numeric_limits<T>::max()) {
                return FailMember(owner, name, std::is_same_v<T, std::int32_t> ? "expected an Int32" : "expected an Int64");
            }
            field = static_cast<T>(number);
        } else if constexpr (std::is_same_v<T, float>) {
            if (!ReadFloat(value, field)) return FailMember(owner, name, "expected a Single");
        } else if constexpr (std::is_same_v<T, std::string>) {
            if (!ReadText(value, field)) return _error.empty() ? FailMember(owner, name, "expected a string") : false;
        } else if constexpr (IsMapPointer<T>()) {
            using Map = typename IsUniquePtr<T>::Element;
            if (value.IsNull()) {
                field.reset();
                return true;
            }
            const NrbfObject* dictionary = OwnValue(value, name);
            if (dictionary == nullptr) return false;
            auto map = std::make_unique<Map>();
            if (!ReadDictionary(*dictionary, *map, name)) return false;
            field = std::move(map);
        } else if constexpr (IsUniquePtr<T>::value) {
            using Element = typename IsUniquePtr<T>::Element;
            if (value.IsNull()) {
                field.reset();
                return true;
            }
            const NrbfObject* object = OwnValue(value, name);
            if (object == nullptr) return false;
            auto nested = std::make_unique<Element>();
            if (!ReadClass(*object, *nested)) return false;
            field = std::move(nested);
        } else if constexpr (IsVector<T>::value) {
            using Element = typename IsVector<T>::Element;
            field.clear();
            if (value.IsNull()) return true;
            std::size_t count = 0;
            const NrbfObject* items = ListItems(value, count, name);
            if (items == nullptr) return false;
            field.reserve(count);
            for (std::size_t i = 0; i < count; ++i) {
                const NrbfValue& item = items->values[i];
                if constexpr (std::is_same_v<Element, std::string>) {
                    std::string text;
                    if (!ReadText(item, text)) return _error.empty() ? FailMember(owner, name, "list item is not a string") : false;
                    field.push_back(std::move(text));
                } else {
                    if (item.IsNull()) continue;
                    const NrbfObject* object = OwnValue(item, name);
                    if (object == nullptr) return false;
                    Element element{};
                    if (!ReadClass(*object, element)) return false;
                    field.push_back(std::move(element));
                }
            }
        } else {
            static_assert(sizeof(T) == 0, "field type the save format does not know");
        }
        return true;
    }

    template <IsRecord V>
    bool ReadDictionary(const NrbfObject& dictionary, RecordMap<V>& map, std::string_view name) {
        const NrbfObject* pairs = DictionaryPairs(dictionary, name);
        if (!_error.empty()) return false;
        if (pairs == nullptr) return true;
        for (const NrbfValue& item : pairs->values) {
            const NrbfObject* pair = OwnValue(item, name);
            if (pair == nullptr) return false;
            const NrbfValue* key = _document.Member(*pair, "key");
            const NrbfValue* value = _document.Member(*pair, "value");
            if (key == nullptr || value == nullptr) return Fail(std::string(name) + ": dictionary entry without key and value");
            std::string text;
            if (!ReadText(*key, text) || key->IsNull()) return _error.empty() ? Fail(std::string(name) + ": dictionary key is not a string") : false;
            const NrbfObject* object = OwnValue(*value, name);
            if (object == nullptr) return false;
            V element{};
            if (!ReadClass(*object, element)) return false;
            if (!map.Add(text, std::move(element))) return Fail(std::string(name) + ": dictionary key \"" + text + "\" appears twice");
        }
        return true;
    }

    const NrbfDocument& _document;
    std::vector<bool> _owned;  // per object index
    std::string _error;
    std::size_t _depth = 0;
    std::vector<std::string> _absentRootFields;
    std::size_t _textBudget;   // bytes of strings copied; shared strings could multiply them
};

}  // namespace tilvo::engine
