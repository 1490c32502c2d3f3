/*
 * Walks an object graph from its root and builds ordered JSON on the way back up. Value charges
 * the value budget and sends references to Object, which checks for cycles, depth and text volume
 * before Array or Class calls Value again for the children. The two budgets only shrink during one
 * conversion, while the path flags and the depth are put back on the way out, so FromDocument
 * makes a new Converter per call.
 */
#include "engine/serialization/NrbfJson.h"

#include "engine/serialization/NrbfTypeNames.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tilvo::engine {

namespace {

class Converter {
public:
    explicit Converter(const NrbfDocument& document) : _document(document), _onPath(document.Objects().size(), false) {}

    nlohmann::ordered_json Value(const NrbfValue& value) {
        // Shared nodes print once per reference, so a hostile graph could grow without bound.
        if (_budget == 0) return "<truncated>";
        --_budget;
        switch (value.kind) {
            case NrbfValue::Kind::Null: return nullptr;
            case NrbfValue::Kind::Reference: return Object(_document.Find(value.reference));
            case NrbfValue::Kind::Primitive: break;
        }
        return std::visit(
            [](const auto& data) -> nlohmann::ordered_json {
                using T = std::decay_t<decltype(data)>;
                if constexpr (std::is_same_v<T, std::monostate>) {
                    return nullptr;
                } else if constexpr (std::is_same_v<T, float>) {
                    // Widening is exact, so 0.1f prints as 0.10000000149011612, not 0.1.
                    return static_cast<double>(data);
                } else {
                    return data;
                }
            },
            value.data);
    }

private:
    nlohmann::ordered_json Object(const NrbfObject* object) {
        if (object == nullptr) return nullptr;
        if (object->kind == NrbfObject::Kind::String) {
            // A refused string leaves the budget as it was, so a shorter one met later can still
            // fit.
            if (object->text.size() > _textBudget) return "<truncated>";
            _textBudget -= object->text.size();
            return object->text;
        }
        // Find returns pointers into Objects(), so the difference is the position that indexes
        // _onPath.
        const auto index = static_cast<std::size_t>(object - _document.Objects().data());
        // The flags mark objects still being converted: a node shared by two siblings prints
        // twice, and only a reference back to an enclosing object is a cycle.
        if (_onPath[index]) return "<cycle>";
        if (_depth >= MaxDepth) return "<too deep>";
        _onPath[index] = true;
        ++_depth;
        nlohmann::ordered_json result = object->kind == NrbfObject::Kind::Array ? Array(*object) : Class(*object);
        --_depth;
        _onPath[index] = false;
        return result;
    }

    nlohmann::ordered_json Array(const NrbfObject& array) {
        auto result = nlohmann::ordered_json::array();
        for (const auto& item : array.values) result.push_back(Value(item));
        return result;
    }

    nlohmann::ordered_json Class(const NrbfObject& object) {
        const NrbfClass& info = _document.ClassOf(object);
        if (info.name.starts_with(NrbfTypeNames::ListPrefix)) {
            const NrbfValue* items = _document.Member(object, "_items");
            const NrbfValue* size = _document.Member(object, "_size");
            const auto* count = size ? std::get_if<std::int64_t>(&size->data) : nullptr;
            if (items != nullptr && count != nullptr) {
                // Converts the whole backing array, spare slots included, then keeps the first
                // _size: 4 slots with _size 3 give 3 items.
                auto all = Value(*items);
                auto result = nlohmann::ordered_json::array();
                for (std::int64_t i = 0; all.is_array() && i < *count && i < static_cast<std::int64_t>(all.size()); ++i) {
                    result.push_back(std::move(all[static_cast<std::size_t>(i)]));
                }
                return result;
            }
        }
        if (info.name.starts_with(NrbfTypeNames::DictionaryPrefix)) {
            const NrbfValue* pairs = _document.Member(object, "KeyValuePairs");
            auto result = nlohmann::ordered_json::object();
            if (pairs == nullptr || pairs->IsNull()) return result;
            auto entries = Value(*pairs);
            bool stringKeys = entries.is_array();
            // One key that is not a string makes the whole dictionary fall back to its plain list
            // of entries.
            for (const auto& entry : entries) stringKeys = stringKeys && entry.is_object() && entry.contains("key") && entry["key"].is_string();
            if (!stringKeys) return entries;
            // A key that occurs twice keeps its first position and takes the last value.
            for (auto& entry : entries) result[entry["key"].get<std::string>()] = std::move(entry["value"]);
            return result;
        }
        auto result = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < info.memberNames.size() && i < object.values.size(); ++i) {
            result[info.memberNames[i]] = Value(object.values[i]);
        }
        // Written last, so it replaces a member that has this very name.
        result["__class__"] = info.name;
        return result;
    }

    static constexpr std::size_t MaxDepth = 200;
    const NrbfDocument& _document;
    std::vector<bool> _onPath;
    std::size_t _depth = 0;
    std::size_t _budget = 1'000'000;       // values
    std::size_t _textBudget = 64u << 20;   // bytes of copied strings
};

}  // namespace

nlohmann::ordered_json NrbfJson::FromDocument(const NrbfDocument& document) {
    const NrbfObject* root = document.Root();
    if (root == nullptr) return nullptr;
    // A made-up reference sends the root through Value, so it is charged and checked like the
    // other nodes.
    NrbfValue reference;
    reference.kind = NrbfValue::Kind::Reference;
    reference.reference = root->id;
    return Converter(document).Value(reference);
}

}  // namespace tilvo::engine
