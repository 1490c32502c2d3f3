// A parsed MS-NRBF stream as a neutral object graph: class instances with their member names,
// types and values, strings and arrays, all addressed by object id. Nothing here constructs
// program types; the typed mapping (NrbfRecordReader.h) decides what a graph may become.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tilvo::engine {

enum class NrbfPrimitive : std::uint8_t {
    None = 0,
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

enum class NrbfBinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

enum class NrbfArrayShape : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// The declared type of a class member or array item.
struct NrbfMemberType {
    NrbfBinaryType binaryType = NrbfBinaryType::Object;
    NrbfPrimitive primitive = NrbfPrimitive::None;  // Primitive, PrimitiveArray
    std::string className;                          // SystemClass, Class
    std::int32_t libraryId = 0;                     // Class
};

// One member value or array item: null, an inline primitive, or a reference to an object id.
struct NrbfValue {
    enum class Kind : std::uint8_t { Null, Primitive, Reference };
    // Integers widen to int64/uint64, Char and Decimal keep their text, DateTime keeps its raw
    // 64 bits (ticks and kind), TimeSpan its signed ticks.
    using Data = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, float, double, std::string>;

    Kind kind = Kind::Null;
    NrbfPrimitive primitive = NrbfPrimitive::None;
    Data data;
    std::int32_t reference = 0;

    bool IsNull() const { return kind == Kind::Null; }
    bool IsReference() const { return kind == Kind::Reference; }
    bool IsPrimitive() const { return kind == Kind::Primitive; }
};

// Metadata shared by every instance of one class (ClassWithId reuses it).
struct NrbfClass {
    std::string name;
    std::string library;  // empty for the system library
    bool system = false;
    bool hasTypes = false;
    std::vector<std::string> memberNames;
    std::vector<NrbfMemberType> memberTypes;  // empty unless hasTypes

    int MemberIndex(std::string_view member) const;  // -1 when absent
};

struct NrbfObject {
    enum class Kind : std::uint8_t { Class, String, Array };

    Kind kind = Kind::Class;
    std::int32_t id = 0;
    std::size_t classIndex = 0;        // Class: its class, through NrbfDocument::ClassOf()
    std::vector<NrbfValue> values;     // Class: one per member; Array: every item, last index fastest
    std::string text;                  // String
    NrbfArrayShape shape = NrbfArrayShape::Single;  // Array
    std::vector<std::int32_t> lengths;              // Array: one per dimension
    std::vector<std::int32_t> lowerBounds;          // Array: one per dimension
    NrbfMemberType itemType;                        // Array
};

class NrbfDocument {
public:
    std::int32_t RootId() const { return _rootId; }
    const NrbfObject* Root() const { return Find(_rootId); }
    const NrbfObject* Find(std::int32_t id) const;  // null when no object has that id
    const NrbfObject* Resolve(const NrbfValue& value) const;  // the referenced object, or null
    const NrbfClass& ClassOf(const NrbfObject& object) const { return _classes[object.classIndex]; }
    const std::vector<NrbfObject>& Objects() const { return _objects; }
    // Bytes up to and including the MessageEnd record; anything after it is not part of the stream.
    std::size_t StreamLength() const { return _streamLength; }

    // A member's value by name, or null when the object is not a class or has no such member.
    const NrbfValue* Member(const NrbfObject& object, std::string_view name) const;

private:
    friend class NrbfReader;
    std::int32_t _rootId = 0;
    std::vector<NrbfObject> _objects;
    std::vector<NrbfClass> _classes;
    std::unordered_map<std::int32_t, std::size_t> _index;
    std::size_t _streamLength = 0;
};

}  // namespace tilvo::engine
