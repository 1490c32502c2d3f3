// [SECTION] type codes  [SECTION] the parser and its byte reading  [SECTION] values and type information
// [SECTION] records  [SECTION] the stream
#include "engine/serialization/NrbfReader.h"

#include "engine/serialization/internal/NrbfRecordKind.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

namespace tilvo::engine {

namespace {

// ---------------------------------------------------------------- [SECTION] type codes
using nrbf_detail::RecordKind;

// Code 4 has no enumerator. Null (17) and String (18) do, but are refused here: nulls and strings
// arrive as records of their own, not as inline primitives.
bool IsValidPrimitive(std::uint8_t code) {
    return code >= 1 && code <= 16 && code != 4;
}

// Smallest encoded size of one value, so counts can be bounded by the bytes that remain.
std::size_t MinimumSize(NrbfPrimitive type) {
    // The default covers one-byte types and the two of variable length: a Char has at least its
    // lead byte, a Decimal at least its length prefix.
    switch (type) {
        case NrbfPrimitive::Int16:
        case NrbfPrimitive::UInt16: return 2;
        case NrbfPrimitive::Int32:
        case NrbfPrimitive::UInt32:
        case NrbfPrimitive::Single: return 4;
        case NrbfPrimitive::Int64:
        case NrbfPrimitive::UInt64:
        case NrbfPrimitive::Double:
        case NrbfPrimitive::TimeSpan:
        case NrbfPrimitive::DateTime: return 8;
        default: return 1;
    }
}

// These shapes carry a lower bound for each dimension after the lengths; for the others ParseArray
// fills in zeros.
bool IsOffsetShape(NrbfArrayShape shape) {
    return shape == NrbfArrayShape::SingleOffset || shape == NrbfArrayShape::JaggedOffset ||
           shape == NrbfArrayShape::RectangularOffset;
}

}  // namespace

// ---------------------------------------------------------------- [SECTION] the parser and its byte reading
class NrbfReader::Parser {
public:
    // The input is viewed, not copied, so it must outlive the parser. The finished document holds
    // its own copies of names and text and does not depend on it.
    Parser(std::span<const std::uint8_t> bytes, const NrbfLimits& limits) : _bytes(bytes), _limits(limits) {}

    // Good for one call: success moves the document out of the parser. On failure the partly built
    // document is dropped and only the error text leaves.
    Outcome<NrbfDocument> Run() {
        // A save has an object for every dozen bytes or so; growing the tables costs more than parsing.
        const std::size_t estimate = std::min<std::size_t>(_bytes.size() / 12, 1u << 16);
        // For example, 1200 bytes reserve 100 entries, and no input reserves more than 65536. A
        // low estimate only costs regrowth.
        _doc._objects.reserve(estimate);
        _doc._index.reserve(estimate);
        if (!ParseStream()) return Outcome<NrbfDocument>::Failure(_error);
        return Outcome<NrbfDocument>::Success(std::move(_doc));
    }

private:
    // Depth of inline nesting; records inside member values recurse.
    struct DepthGuard {
        // Tied to scope so that the many early returns in ParseObject all restore the depth.
        explicit DepthGuard(Parser& parser) : _parser(parser) { ++_parser._depth; }
        ~DepthGuard() { --_parser._depth; }
        Parser& _parser;
    };

    // Keeps the first error only, so the message names the cause and not a later effect. The false
    // result lets callers report and return in one statement.
    bool Fail(const std::string& what) {
        if (_error.empty()) _error = fmt::format("MS-NRBF: {} at offset {}", what, _position);
        return false;
    }
    // Cannot wrap, because the position moves forward only after Need has confirmed the bytes.
    // Keep that order in new read methods.
    std::size_t Remaining() const { return _bytes.size() - _position; }

    // Compares against what is left instead of adding to the position, so a huge count cannot
    // overflow the check.
    bool Need(std::size_t count) {
        if (count > Remaining()) return Fail(fmt::format("stream ends early (needs {} more bytes, {} left)", count, Remaining()));
        return true;
    }
    bool ReadByte(std::uint8_t& value) {
        if (!Need(1)) return false;
        value = _bytes[_position++];
        return true;
    }
    template <class T>
    bool ReadLittle(T& value) {
        if (!Need(sizeof(T))) return false;
        // A byte copy, since values in the stream have no alignment.
        std::memcpy(&value, _bytes.data() + _position, sizeof(T));
        if constexpr (std::endian::native == std::endian::big) value = ByteSwap(value);
        _position += sizeof(T);
        return true;
    }
    // Needed on big-endian machines only, as the stream is little-endian: the bytes 01 00 00 00
    // must read as 1.
    template <class T>
    static T ByteSwap(T value) {
        T result{};
        auto* in = reinterpret_cast<unsigned char*>(&value);
        auto* out = reinterpret_cast<unsigned char*>(&result);
        for (std::size_t i = 0; i < sizeof(T); ++i) out[i] = in[sizeof(T) - 1 - i];
        return result;
    }
    bool ReadInt32(std::int32_t& value) { return ReadLittle(value); }
    // For lengths and counts, which callers cast to size_t without another check; a negative one
    // would turn into an enormous size there.
    bool ReadCount(std::int32_t& value, const char* what) {
        if (!ReadInt32(value)) return false;
        if (value < 0) return Fail(fmt::format("negative {} {}", what, value));
        return true;
    }

    // The length comes first, seven bits a byte with the low bits leading and the top bit set
    // while more follow. The bytes AC 02 give 44 + (2 << 7) = 300.
    bool ReadString(std::string& text) {
        std::uint32_t length = 0;
        for (int i = 0;; ++i) {
            std::uint8_t byte = 0;
            if (!ReadByte(byte)) return false;
            // Four bytes have supplied 28 bits, so the fifth may add three. The mask also refuses
            // its continuation bit, which ends the loop here at the latest.
            if (i == 4 && (byte & 0xF8) != 0) return Fail("string length prefix longer than 31 bits");
            length |= static_cast<std::uint32_t>(byte & 0x7F) << (7 * i);
            if ((byte & 0x80) == 0) break;
        }
        // Checked before the text is allocated, so a false length cannot claim more memory than
        // the input has bytes.
        if (!Need(length)) return false;
        text.assign(reinterpret_cast<const char*>(_bytes.data() + _position), length);
        _position += length;
        return true;
    }

    // ---------------------------------------------------------------- [SECTION] values and type information
    bool ReadPrimitive(NrbfPrimitive type, NrbfValue& value) {
        // The kind and type are set before the data is read; after a false result the value is
        // half filled, and the whole parse is abandoned.
        value.kind = NrbfValue::Kind::Primitive;
        value.primitive = type;
        switch (type) {
            case NrbfPrimitive::Boolean: {
                std::uint8_t b = 0;
                if (!ReadByte(b)) return false;
                value.data = b != 0;
                return true;
            }
            case NrbfPrimitive::Byte: {
                std::uint8_t b = 0;
                if (!ReadByte(b)) return false;
                value.data = static_cast<std::uint64_t>(b);
                return true;
            }
            case NrbfPrimitive::SByte: {
                std::int8_t b = 0;
                if (!ReadLittle(b)) return false;
                value.data = static_cast<std::int64_t>(b);
                return true;
            }
            // The wire type decides how the value widens: the bytes FF FF become -1 as Int16 but
            // 65535 as UInt16.
            case NrbfPrimitive::Int16: return ReadAs<std::int16_t, std::int64_t>(value);
            case NrbfPrimitive::UInt16: return ReadAs<std::uint16_t, std::uint64_t>(value);
            case NrbfPrimitive::Int32: return ReadAs<std::int32_t, std::int64_t>(value);
            case NrbfPrimitive::UInt32: return ReadAs<std::uint32_t, std::uint64_t>(value);
            case NrbfPrimitive::Int64:
            case NrbfPrimitive::TimeSpan: return ReadAs<std::int64_t, std::int64_t>(value);
            case NrbfPrimitive::UInt64:
            // DateTime stays unsigned because its 64 bits pack a kind beside the ticks and are not
            // one number.
            case NrbfPrimitive::DateTime: return ReadAs<std::uint64_t, std::uint64_t>(value);
            // The bits are reinterpreted, not converted: 0x3F800000 becomes 1.0f. Reading them as
            // an integer first lets the byte swap work on plain bits.
            case NrbfPrimitive::Single: {
                std::uint32_t raw = 0;
                if (!ReadLittle(raw)) return false;
                value.data = std::bit_cast<float>(raw);
                return true;
            }
            case NrbfPrimitive::Double: {
                std::uint64_t raw = 0;
                if (!ReadLittle(raw)) return false;
                value.data = std::bit_cast<double>(raw);
                return true;
            }
            case NrbfPrimitive::Decimal: {
                std::string text;
                if (!ReadString(text)) return false;
                value.data = std::move(text);
                return true;
            }
            case NrbfPrimitive::Char: {
                std::uint8_t lead = 0;
                if (!ReadByte(lead)) return false;
                // The lead byte alone gives the length: 0x41 is 1 byte, 0xC3 is 2, 0xE2 is 3 and
                // 0xF0 is 4. A continuation byte (0x80 to 0xBF) gets 0; 0xF8 and above fall into
                // the 3-byte case and are refused on the next line.
                std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
                if (length == 0 || lead >= 0xF8) return Fail("invalid UTF-8 character");
                if (!Need(length - 1)) return false;
                std::string text(1, static_cast<char>(lead));
                text.append(reinterpret_cast<const char*>(_bytes.data() + _position), length - 1);
                _position += length - 1;
                value.data = std::move(text);
                return true;
            }
            default: return Fail(fmt::format("invalid primitive type {}", static_cast<int>(type)));
        }
    }
    template <class Wire, class Stored>
    bool ReadAs(NrbfValue& value) {
        Wire raw{};
        if (!ReadLittle(raw)) return false;
        value.data = static_cast<Stored>(raw);
        return true;
    }

    // The check precedes the cast, so type information taken from the stream never holds a
    // primitive that ReadPrimitive cannot read.
    bool ReadPrimitiveCode(NrbfPrimitive& type) {
        std::uint8_t code = 0;
        if (!ReadByte(code)) return false;
        if (!IsValidPrimitive(code)) return Fail(fmt::format("invalid primitive type {}", code));
        type = static_cast<NrbfPrimitive>(code);
        return true;
    }

    // Libraries, unlike object references, must be defined before use, so this can be checked on
    // the spot.
    bool CheckLibrary(std::int32_t id) {
        if (!_libraries.contains(id)) return Fail(fmt::format("library id {} used before its BinaryLibrary record", id));
        return true;
    }

    // The additional information that follows a binary type code.
    bool ReadTypeInfo(NrbfMemberType& type) {
        // What follows depends on the code: a primitive code, a class name, or a class name with a
        // library id. String, Object, ObjectArray and StringArray have nothing more to read.
        switch (type.binaryType) {
            case NrbfBinaryType::Primitive:
            case NrbfBinaryType::PrimitiveArray: return ReadPrimitiveCode(type.primitive);
            case NrbfBinaryType::SystemClass: return ReadString(type.className);
            case NrbfBinaryType::Class:
                return ReadString(type.className) && ReadInt32(type.libraryId) && CheckLibrary(type.libraryId);
            default: return true;
        }
    }
    bool ReadBinaryType(NrbfMemberType& type) {
        std::uint8_t code = 0;
        if (!ReadByte(code)) return false;
        // Keeps the cast within the enumerators 0 to 7, which ReadTypeInfo and ReadValue then
        // switch on.
        if (code > 7) return Fail(fmt::format("invalid binary type {}", code));
        type.binaryType = static_cast<NrbfBinaryType>(code);
        return true;
    }

    // ---------------------------------------------------------------- [SECTION] records
    bool ParseLibrary() {
        std::int32_t id = 0;
        std::string name;
        if (!ReadInt32(id) || !ReadString(name)) return false;
        // emplace leaves an existing entry alone and reports it, so a second definition is an
        // error and cannot rename the library of classes already read.
        if (!_libraries.emplace(id, std::move(name)).second) return Fail(fmt::format("library id {} defined twice", id));
        return true;
    }

    // Called once an object's values are complete, so nested objects are stored before the one
    // that contains them. The index holds positions, not pointers, and stays valid when the vector
    // grows.
    bool AddObject(NrbfObject&& object) {
        if (_doc._index.contains(object.id)) return Fail(fmt::format("object id {} defined twice", object.id));
        _doc._index.emplace(object.id, _doc._objects.size());
        _doc._objects.push_back(std::move(object));
        return true;
    }

    // One member value or array item. Inside arrays a null run sets *nullRun to its count.
    // Only the binary type and primitive matter here, so callers need not copy class names.
    bool ReadValue(NrbfBinaryType binaryType, NrbfPrimitive primitive, NrbfValue& value, std::int32_t* nullRun) {
        // A slot declared primitive holds the bare value with no record code before it; other
        // slots start with a code.
        if (binaryType == NrbfBinaryType::Primitive) return ReadPrimitive(primitive, value);
        for (;;) {
            std::uint8_t code = 0;
            if (!ReadByte(code)) return false;
            switch (static_cast<RecordKind>(code)) {
                case RecordKind::BinaryLibrary:
                    if (!ParseLibrary()) return false;
                    // A library definition may stand in front of the value that needs it. It fills
                    // no slot, so the loop goes on to the next record.
                    continue;
                case RecordKind::MemberReference:
                    value.kind = NrbfValue::Kind::Reference;
                    // The id may belong to an object further on in the stream; CheckReferences
                    // tests it at the end.
                    return ReadInt32(value.reference);
                case RecordKind::ObjectNull: value.kind = NrbfValue::Kind::Null; return true;
                case RecordKind::ObjectNullMultiple256:
                case RecordKind::ObjectNullMultiple: {
                    // A run could cover several slots, but ParseClass reads exactly one value per
                    // member and passes no counter.
                    if (nullRun == nullptr) return Fail("null run among class members");
                    std::int32_t count = 0;
                    // The two kinds differ only in the width of the count: one byte here, a signed
                    // 32-bit integer otherwise.
                    if (code == static_cast<std::uint8_t>(RecordKind::ObjectNullMultiple256)) {
                        std::uint8_t small = 0;
                        if (!ReadByte(small)) return false;
                        count = small;
                    } else if (!ReadCount(count, "null count")) {
                        return false;
                    }
                    if (count == 0) continue;  // stands for no item; the slot is still open
                    value.kind = NrbfValue::Kind::Null;
                    *nullRun = count;
                    return true;
                }
                // A primitive in a slot not declared as one, such as an Object member, brings its
                // own type code.
                case RecordKind::MemberPrimitiveTyped: {
                    NrbfPrimitive primitive{};
                    return ReadPrimitiveCode(primitive) && ReadPrimitive(primitive, value);
                }
                case RecordKind::BinaryObjectString:
                case RecordKind::ClassWithId:
                case RecordKind::SystemClassWithMembers:
                case RecordKind::ClassWithMembers:
                case RecordKind::SystemClassWithMembersAndTypes:
                case RecordKind::ClassWithMembersAndTypes:
                case RecordKind::BinaryArray:
                case RecordKind::ArraySinglePrimitive:
                case RecordKind::ArraySingleObject:
                case RecordKind::ArraySingleString: {
                    std::int32_t id = 0;
                    // A nested record becomes an object of its own, and the slot keeps just its
                    // id. Inline and separately written objects thus look the same to users of the
                    // document.
                    if (!ParseObject(static_cast<RecordKind>(code), id)) return false;
                    value.kind = NrbfValue::Kind::Reference;
                    value.reference = id;
                    return true;
                }
                default: return Fail(fmt::format("record kind {} where a value belongs", code));
            }
        }
    }

    // Hands back the id the record declares, which ReadValue stores as the reference. ParseClass
    // and ParseArray come back here through ReadValue for nested records.
    bool ParseObject(RecordKind kind, std::int32_t& id) {
        // With a limit of 3, three records may be open inside one another and a fourth fails. The
        // bound keeps hostile nesting from using up the call stack.
        if (_depth >= _limits.maxDepth) return Fail(fmt::format("records nested deeper than {}", _limits.maxDepth));
        DepthGuard guard(*this);
        switch (kind) {
            case RecordKind::BinaryObjectString: {
                NrbfObject object;
                object.kind = NrbfObject::Kind::String;
                if (!ReadInt32(object.id) || !ReadString(object.text)) return false;
                id = object.id;
                return AddObject(std::move(object));
            }
            case RecordKind::BinaryArray:
            case RecordKind::ArraySinglePrimitive:
            case RecordKind::ArraySingleObject:
            case RecordKind::ArraySingleString: return ParseArray(kind, id);
            // Callers pass only the object kinds they list, so what remains here is ClassWithId
            // and the four kinds that carry a class definition.
            default: return ParseClass(kind, id);
        }
    }

    bool ParseClass(RecordKind kind, std::int32_t& id) {
        NrbfObject object;
        object.kind = NrbfObject::Kind::Class;
        if (kind == RecordKind::ClassWithId) {
            std::int32_t metadataId = 0;
            if (!ReadInt32(object.id) || !ReadInt32(metadataId)) return false;
            // The id must be that of an object that brought a full class definition; an object
            // made through ClassWithId is not itself registered as metadata.
            const auto it = _metadata.find(metadataId);
            if (it == _metadata.end()) return Fail(fmt::format("ClassWithId refers to unknown class metadata {}", metadataId));
            object.classIndex = it->second;
        } else {
            NrbfClass info;
            info.system = kind == RecordKind::SystemClassWithMembers || kind == RecordKind::SystemClassWithMembersAndTypes;
            info.hasTypes = kind == RecordKind::SystemClassWithMembersAndTypes || kind == RecordKind::ClassWithMembersAndTypes;
            std::int32_t count = 0;
            if (!ReadInt32(object.id) || !ReadString(info.name) || !ReadCount(count, "member count")) return false;
            if (static_cast<std::size_t>(count) > Remaining()) return Fail(fmt::format("member count {} exceeds the remaining {} bytes", count, Remaining()));
            // Grown name by name: each name costs at least a byte, so memory follows the input.
            for (std::int32_t i = 0; i < count; ++i) {
                std::string name;
                if (!ReadString(name)) return false;
                info.memberNames.push_back(std::move(name));
            }
            if (info.hasTypes) {
                info.memberTypes.resize(info.memberNames.size());
                // Each member needs a type code of at least one byte. Need is sure to fail here
                // and is called for its message.
                if (info.memberTypes.size() > Remaining()) return Need(info.memberTypes.size());
                // Two passes because the stream holds all the type codes first and then the extra
                // information for those that have any.
                for (auto& type : info.memberTypes) {
                    if (!ReadBinaryType(type)) return false;
                }
                for (auto& type : info.memberTypes) {
                    if (!ReadTypeInfo(type)) return false;
                }
            }
            if (!info.system) {
                std::int32_t libraryId = 0;
                // The check also matters for the lookup below, where operator[] would add an empty
                // entry for an unknown id.
                if (!ReadInt32(libraryId) || !CheckLibrary(libraryId)) return false;
                info.library = _libraries[libraryId];
            }
            object.classIndex = _doc._classes.size();
            _doc._classes.push_back(std::move(info));
            // Registered before the values are read, so a member nested in this object can already
            // use ClassWithId for the same class.
            _metadata[object.id] = object.classIndex;
        }
        id = object.id;
        // Nested records may append classes and move the vector, so no reference into it is kept.
        const std::size_t memberCount = _doc._classes[object.classIndex].memberNames.size();
        // Without declared types each slot is read as an Object, so every value brings its own
        // record code.
        const bool hasTypes = _doc._classes[object.classIndex].hasTypes;
        // Every value takes at least a byte; without this a short ClassWithId could claim the
        // value slots of a huge earlier class again and again.
        if (memberCount > Remaining()) return Fail(fmt::format("class of {} members exceeds the remaining {} bytes", memberCount, Remaining()));
        // Sized once and held in a local object, so the slot passed to ReadValue stays put while
        // nested records add to the document.
        object.values.resize(memberCount);
        for (std::size_t i = 0; i < memberCount; ++i) {
            NrbfBinaryType binaryType = NrbfBinaryType::Object;
            NrbfPrimitive primitive = NrbfPrimitive::None;
            if (hasTypes) {
                // The reference is used up before ReadValue runs; the two codes are copied out
                // because a nested class may move the vector.
                const NrbfMemberType& type = _doc._classes[object.classIndex].memberTypes[i];
                binaryType = type.binaryType;
                primitive = type.primitive;
            }
            if (!ReadValue(binaryType, primitive, object.values[i], nullptr)) return false;
        }
        // Registration comes last, and a member may still refer back to this object, because
        // references are checked after the stream ends.
        return AddObject(std::move(object));
    }

    // Works in two stages: the header gives the item type, the dimensions and the total, and after
    // the limits are checked the items are read into one flat list.
    bool ParseArray(RecordKind kind, std::int32_t& id) {
        NrbfObject object;
        object.kind = NrbfObject::Kind::Array;
        std::int32_t length = 0;
        std::size_t total = 0;
        switch (kind) {
            case RecordKind::ArraySinglePrimitive:
                object.itemType.binaryType = NrbfBinaryType::Primitive;
                if (!ReadInt32(object.id) || !ReadCount(length, "array length") || !ReadPrimitiveCode(object.itemType.primitive)) return false;
                break;
            case RecordKind::ArraySingleObject:
                object.itemType.binaryType = NrbfBinaryType::Object;
                if (!ReadInt32(object.id) || !ReadCount(length, "array length")) return false;
                break;
            case RecordKind::ArraySingleString:
                object.itemType.binaryType = NrbfBinaryType::String;
                if (!ReadInt32(object.id) || !ReadCount(length, "array length")) return false;
                break;
            default: {
                std::uint8_t shape = 0;
                std::int32_t rank = 0;
                if (!ReadInt32(object.id) || !ReadByte(shape) || !ReadInt32(rank)) return false;
                if (shape > 5) return Fail(fmt::format("invalid array shape {}", shape));
                object.shape = static_cast<NrbfArrayShape>(shape);
                // The rank bounds the two tables below to 32 entries each; Need then confirms that
                // the stream has the bytes for them.
                if (rank < 1 || rank > 32) return Fail(fmt::format("array rank {} out of range", rank));
                const std::size_t dimensions = static_cast<std::size_t>(rank);
                // Four bytes a dimension, or eight with lower bounds: a rank 2 offset array needs
                // 16.
                if (!Need(dimensions * 4 * (IsOffsetShape(object.shape) ? 2 : 1))) return false;
                object.lengths.resize(dimensions);
                // Checked at each step: a product that wrapped (65536 x 65536 is 0 in a 32-bit size_t)
                // would pass the item limit as an empty array.
                std::size_t product = 1;
                for (auto& dimension : object.lengths) {
                    if (!ReadCount(dimension, "array length")) return false;
                    // Because the limit is tested at every step, a zero dimension does not rescue
                    // an oversized one before it: with a limit of 1000, 2000 x 0 fails at 2000.
                    if (__builtin_mul_overflow(product, static_cast<std::size_t>(dimension), &product) || product > _limits.maxItems) {
                        return Fail(fmt::format("array of more than {} items", _limits.maxItems));
                    }
                }
                object.lowerBounds.assign(dimensions, 0);
                if (IsOffsetShape(object.shape)) {
                    // Lower bounds may be negative, so they are not read with ReadCount.
                    for (auto& bound : object.lowerBounds) {
                        if (!ReadInt32(bound)) return false;
                    }
                }
                if (!ReadBinaryType(object.itemType) || !ReadTypeInfo(object.itemType)) return false;
                total = product;
                break;
            }
        }
        // The three short forms have one dimension starting at 0; filling both tables gives every
        // array the same layout.
        if (kind != RecordKind::BinaryArray) {
            object.lengths = {length};
            object.lowerBounds = {0};
            total = static_cast<std::size_t>(length);
        }
        id = object.id;
        const bool primitive = object.itemType.binaryType == NrbfBinaryType::Primitive;
        // Raw values: the byte count bounds the item count before anything is allocated.
        if (primitive && total > Remaining() / MinimumSize(object.itemType.primitive)) {
            return Fail(fmt::format("array of {} items exceeds the remaining {} bytes", total, Remaining()));
        }
        // The limit covers all arrays of the stream together. The running total never exceeds it,
        // so the subtraction cannot wrap: with a limit of 100 and 90 used, 11 more are refused.
        if (total > _limits.maxItems - _items) return Fail(fmt::format("arrays of more than {} items in all", _limits.maxItems));
        _items += total;
        if (primitive) {
            object.values.resize(total);
            for (auto& value : object.values) {
                if (!ReadPrimitive(object.itemType.primitive, value)) return false;
            }
        } else {
            // A null run can stand for many items in a few bytes, so the total may rightly exceed
            // the bytes left. The reservation follows the smaller figure and the list grows if
            // needed.
            object.values.reserve(std::min(total, Remaining()));
            while (object.values.size() < total) {
                NrbfValue value;
                std::int32_t nullRun = 0;
                if (!ReadValue(object.itemType.binaryType, object.itemType.primitive, value, &nullRun)) return false;
                if (nullRun > 0) {
                    // With 7 of 10 items read, a run of 3 fills the array and a run of 4 is
                    // refused.
                    if (static_cast<std::size_t>(nullRun) > total - object.values.size()) {
                        return Fail(fmt::format("null run of {} past the end of an array of {}", nullRun, total));
                    }
                    // New slots are null by default, so resizing is all a run needs.
                    object.values.resize(object.values.size() + static_cast<std::size_t>(nullRun));
                } else {
                    object.values.push_back(std::move(value));
                }
            }
        }
        return AddObject(std::move(object));
    }

    // ---------------------------------------------------------------- [SECTION] the stream
    bool ParseStream() {
        std::uint8_t code = 0;
        if (!ReadByte(code)) return false;
        if (code != static_cast<std::uint8_t>(RecordKind::SerializedStreamHeader)) return Fail("stream does not start with a serialization header");
        std::int32_t headerId = 0, major = 0, minor = 0;
        // The root is known only by its id at this point. The header id is read just to get past
        // it.
        if (!ReadInt32(_doc._rootId) || !ReadInt32(headerId) || !ReadInt32(major) || !ReadInt32(minor)) return false;
        if (major != 1 || minor != 0) return Fail(fmt::format("unsupported format version {}.{}", major, minor));
        for (;;) {
            if (Remaining() == 0) return Fail("stream ends before its MessageEnd record");
            if (!ReadByte(code)) return false;
            const auto kind = static_cast<RecordKind>(code);
            switch (kind) {
                // The code byte is already consumed, so the length includes it. Parsing stops here
                // and later bytes are not looked at.
                case RecordKind::MessageEnd: _doc._streamLength = _position; return CheckReferences();
                case RecordKind::BinaryLibrary:
                    if (!ParseLibrary()) return false;
                    break;
                case RecordKind::BinaryObjectString:
                case RecordKind::ClassWithId:
                case RecordKind::SystemClassWithMembers:
                case RecordKind::ClassWithMembers:
                case RecordKind::SystemClassWithMembersAndTypes:
                case RecordKind::ClassWithMembersAndTypes:
                case RecordKind::BinaryArray:
                case RecordKind::ArraySinglePrimitive:
                case RecordKind::ArraySingleObject:
                case RecordKind::ArraySingleString: {
                    std::int32_t id = 0;
                    // The id is not needed at the top level, as AddObject has already indexed the
                    // object.
                    if (!ParseObject(kind, id)) return false;
                    break;
                }
                case RecordKind::MethodCall:
                // Steps back over the code so that the reported offset is where the record starts.
                case RecordKind::MethodReturn: --_position; return Fail("remoting method records are not supported");
                default: --_position; return Fail(fmt::format("unexpected record kind {}", code));
            }
        }
    }

    // Forward references are legal, so they can only be checked once the whole stream is read.
    bool CheckReferences() {
        // Tested first, so a header naming an object the stream never defines fails even when all
        // other references hold.
        if (_doc.Root() == nullptr) return Fail(fmt::format("root object {} is missing", _doc._rootId));
        for (const auto& object : _doc._objects) {
            // Covers class members and array items alike, since both live in values; strings have
            // none. Afterwards Resolve finds an object for every reference in the document.
            for (const auto& value : object.values) {
                if (value.IsReference() && _doc.Find(value.reference) == nullptr) {
                    return Fail(fmt::format("object {} refers to missing object {}", object.id, value.reference));
                }
            }
        }
        return true;
    }

    std::span<const std::uint8_t> _bytes;
    NrbfLimits _limits;
    // Offset of the next unread byte, never past the end of the input; Fail puts it in its
    // message.
    std::size_t _position = 0;
    std::size_t _depth = 0;
    // Items claimed by all arrays so far, null runs included; never above the item limit.
    std::size_t _items = 0;
    std::string _error;
    NrbfDocument _doc;
    std::unordered_map<std::int32_t, std::string> _libraries;
    // From the id of the object that defined a class to its place in the document's class list;
    // several instances may share one entry.
    std::unordered_map<std::int32_t, std::size_t> _metadata;
};

Outcome<NrbfDocument> NrbfReader::Parse(std::span<const std::uint8_t> bytes, const NrbfLimits& limits) {
    // A new parser for each call, so no libraries, metadata or counters carry over from one stream
    // to the next.
    return Parser(bytes, limits).Run();
}

}  // namespace tilvo::engine
