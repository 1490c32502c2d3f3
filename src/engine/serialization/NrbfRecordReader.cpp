/*
 * Turns the objects of a parsed document into checked values that the header's ReadMember and
 * ReadDictionary templates store in record fields. Class and array objects pass through Own before
 * their contents are used, so following references cannot loop or visit one twice. The scalar
 * readers return false on a mismatch and mostly leave the wording to the caller, while the object
 * readers set the error themselves. Claims, text budget and first error are shared by the whole
 * read and never reset.
 */
#include "engine/serialization/NrbfRecordReader.h"

#include "engine/serialization/NrbfTypeNames.h"

#include <fmt/format.h>

#include <cmath>
#include <limits>

namespace tilvo::engine {

namespace {

// 64 MiB, charged per copy and not per distinct string: a 1 MiB string referenced 65 times fails
// on the 65th copy.
constexpr std::size_t TextBudget = 64u << 20;

std::string Describe(const NrbfDocument& document, const NrbfObject& object) {
    switch (object.kind) {
        case NrbfObject::Kind::String: return "a string";
        case NrbfObject::Kind::Array: return "an array";
        case NrbfObject::Kind::Class: return "class " + document.ClassOf(object).name;
    }
    return "an object";
}

}  // namespace

// Keeps a reference, so the document must outlive the reader. A reader serves one ReadRoot: the
// claims stay set, and a second call would find the root already claimed.
NrbfRecordReader::NrbfRecordReader(const NrbfDocument& document)
    : _document(document), _owned(document.Objects().size(), false), _textBudget(TextBudget) {}

// Only the first failure is kept, since it is the most specific one and callers may fail again
// while unwinding. Returning false lets callers write "return Fail(...)".
bool NrbfRecordReader::Fail(std::string what) {
    if (_error.empty()) _error = "MS-NRBF: " + std::move(what);
    return false;
}

bool NrbfRecordReader::FailMember(std::string_view className, std::string_view member, std::string_view what) {
    return Fail(fmt::format("{}.{}: {}", className, member, what));
}

bool NrbfRecordReader::Own(const NrbfObject* object, std::string_view what) {
    if (object == nullptr) return Fail(fmt::format("{}: missing object", what));
    if (object->kind == NrbfObject::Kind::String) return true;  // strings may be shared
    // The flag index is the object's position in Objects(), so the pointer must point into that
    // array. An object made elsewhere, such as the empty array in ListItems, must not be passed
    // here.
    const auto index = static_cast<std::size_t>(object - _document.Objects().data());
    if (_owned[index]) return Fail(fmt::format("{}: object {} is referenced twice", what, object->id));
    _owned[index] = true;
    return true;
}

const NrbfObject* NrbfRecordReader::OwnValue(const NrbfValue& value, std::string_view what) {
    if (!value.IsReference()) {
        Fail(fmt::format("{}: expected an object, found {}", what, value.IsNull() ? "null" : "a primitive"));
        return nullptr;
    }
    const NrbfObject* object = _document.Resolve(value);
    return Own(object, what) ? object : nullptr;
}

bool NrbfRecordReader::CheckClass(const NrbfObject& object, std::string_view className) {
    if (object.kind == NrbfObject::Kind::Class && _document.ClassOf(object).name == className) return true;
    return Fail(fmt::format("expected class {}, found {}", className, Describe(_document, object)));
}

// False has two meanings: with no error set the value is not a string, with one set the budget ran
// out. Callers test _error before adding their own message, and dictionary keys test for null
// separately because null succeeds here.
bool NrbfRecordReader::ReadText(const NrbfValue& value, std::string& text) {
    if (value.IsNull()) {
        text.clear();
        return true;
    }
    const NrbfObject* object = _document.Resolve(value);
    if (object == nullptr || object->kind != NrbfObject::Kind::String) return false;
    if (object->text.size() > _textBudget) return Fail("strings of the stream exceed the size limit");
    _textBudget -= object->text.size();
    text = object->text;
    return true;
}

bool NrbfRecordReader::ReadInteger(const NrbfValue& value, std::int64_t& number) {
    if (!value.IsPrimitive()) return false;
    // The declared primitive type is checked before the stored alternative, so another type that
    // happens to be held as a 64-bit integer is still refused.
    switch (value.primitive) {
        case NrbfPrimitive::Byte:
        case NrbfPrimitive::SByte:
        case NrbfPrimitive::Int16:
        case NrbfPrimitive::UInt16:
        case NrbfPrimitive::Int32:
        case NrbfPrimitive::UInt32:
        case NrbfPrimitive::Int64:
        case NrbfPrimitive::UInt64: break;
        default: return false;
    }
    if (const auto* signedValue = std::get_if<std::int64_t>(&value.data)) {
        number = *signedValue;
        return true;
    }
    if (const auto* unsignedValue = std::get_if<std::uint64_t>(&value.data)) {
        // 9223372036854775807 is the largest value accepted; one more would turn negative in the
        // cast.
        if (*unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
        number = static_cast<std::int64_t>(*unsignedValue);
        return true;
    }
    return false;
}

bool NrbfRecordReader::ReadFloat(const NrbfValue& value, float& number) {
    if (!value.IsPrimitive()) return false;
    if (const auto* single = std::get_if<float>(&value.data)) {
        number = *single;
        return true;
    }
    if (const auto* wide = std::get_if<double>(&value.data)) {
        // A finite double such as 1e300 has no float counterpart, and converting it would be
        // undefined. Infinity and NaN do carry over, so they pass; lost precision is accepted.
        if (std::isfinite(*wide) && std::fabs(*wide) > std::numeric_limits<float>::max()) return false;
        number = static_cast<float>(*wide);
        return true;
    }
    return false;
}

bool NrbfRecordReader::ReadBool(const NrbfValue& value, bool& flag) {
    if (!value.IsPrimitive()) return false;
    const auto* b = std::get_if<bool>(&value.data);
    if (b == nullptr) return false;
    flag = *b;
    return true;
}

const NrbfObject* NrbfRecordReader::ListItems(const NrbfValue& value, std::size_t& count, std::string_view what) {
    const NrbfObject* list = OwnValue(value, what);
    if (list == nullptr) return nullptr;
    if (list->kind == NrbfObject::Kind::Array) {
        count = list->values.size();
        return list;
    }
    if (list->kind != NrbfObject::Kind::Class || !_document.ClassOf(*list).name.starts_with(NrbfTypeNames::ListPrefix)) {
        Fail(fmt::format("{}: expected a list, found {}", what, Describe(_document, *list)));
        return nullptr;
    }
    const NrbfValue* items = _document.Member(*list, "_items");
    const NrbfValue* size = _document.Member(*list, "_size");
    std::int64_t length = 0;
    if (items == nullptr || size == nullptr || !ReadInteger(*size, length)) {
        Fail(fmt::format("{}: list without _items and _size", what));
        return nullptr;
    }
    // A null _items is accepted only with size 0. With any other size it reaches OwnValue below
    // and fails as "found null".
    if (items->IsNull() && length == 0) {
        count = 0;
        // Callers take a null result as failure, so an empty list needs a real array to point at.
        // It is static because the pointer outlives this call.
        static const NrbfObject empty = [] {
            NrbfObject array;
            array.kind = NrbfObject::Kind::Array;
            return array;
        }();
        return &empty;
    }
    const NrbfObject* array = OwnValue(*items, what);
    if (array == nullptr) return nullptr;
    if (array->kind != NrbfObject::Kind::Array) {
        Fail(fmt::format("{}: list items are {}", what, Describe(_document, *array)));
        return nullptr;
    }
    // The array may have spare slots: size 3 with 4 slots yields 3 items, while size 5 or -1
    // fails. ReadMember indexes values up to this count without a further check.
    if (length < 0 || static_cast<std::uint64_t>(length) > array->values.size()) {
        Fail(fmt::format("{}: list size {} exceeds its {} item slots", what, length, array->values.size()));
        return nullptr;
    }
    count = static_cast<std::size_t>(length);
    return array;
}

// The caller has already claimed the dictionary object; only its pair array is claimed here. Null
// can mean failure or no entries, so the caller must look at _error first.
const NrbfObject* NrbfRecordReader::DictionaryPairs(const NrbfObject& dictionary, std::string_view what) {
    if (dictionary.kind != NrbfObject::Kind::Class ||
        !_document.ClassOf(dictionary).name.starts_with(NrbfTypeNames::DictionaryPrefix)) {
        Fail(fmt::format("{}: expected a dictionary, found {}", what, Describe(_document, dictionary)));
        return nullptr;
    }
    const NrbfValue* pairs = _document.Member(dictionary, "KeyValuePairs");
    if (pairs == nullptr || pairs->IsNull()) return nullptr;
    const NrbfObject* array = OwnValue(*pairs, what);
    if (array == nullptr) return nullptr;
    if (array->kind != NrbfObject::Kind::Array) {
        Fail(fmt::format("{}: dictionary entries are {}", what, Describe(_document, *array)));
        return nullptr;
    }
    return array;
}

}  // namespace tilvo::engine
