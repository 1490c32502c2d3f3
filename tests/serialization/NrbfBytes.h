// Builds MS-NRBF byte streams by hand, record by record, for streams our writer never produces.
#pragma once

#include "engine/serialization/NrbfDocument.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace tilvo::test {

// Describes one member of a class record for NrbfBytes::Class. The type decides which other fields
// reach the stream: primitive for Primitive and PrimitiveArray, className for SystemClass,
// className and library for Class, and nothing more for the rest.
struct NrbfMember {
    std::string name;
    engine::NrbfBinaryType type = engine::NrbfBinaryType::Object;
    engine::NrbfPrimitive primitive = engine::NrbfPrimitive::None;
    std::string className;
    std::int32_t library = 0;

    static NrbfMember Primitive(std::string name, engine::NrbfPrimitive primitive) {
        return {std::move(name), engine::NrbfBinaryType::Primitive, primitive, {}, 0};
    }
    static NrbfMember String(std::string name) { return {std::move(name), engine::NrbfBinaryType::String, {}, {}, 0}; }
    static NrbfMember Class(std::string name, std::string className, std::int32_t library) {
        return {std::move(name), engine::NrbfBinaryType::Class, {}, std::move(className), library};
    }
    static NrbfMember System(std::string name, std::string className) {
        return {std::move(name), engine::NrbfBinaryType::SystemClass, {}, std::move(className), 0};
    }
    static NrbfMember Of(std::string name, engine::NrbfBinaryType type) { return {std::move(name), type, {}, {}, 0}; }
};

// Each call appends to bytes and returns the same object, so a chain reads in stream order.
// Nothing is checked: ids, counts and the closing End are up to the caller, which lets tests write
// broken streams too.
class NrbfBytes {
public:
    NrbfBytes& Byte(std::uint8_t value) {
        bytes.push_back(value);
        return *this;
    }
    NrbfBytes& Int32(std::int32_t value) { return Little(static_cast<std::uint32_t>(value), 4); }
    NrbfBytes& Int64(std::int64_t value) { return Little(static_cast<std::uint64_t>(value), 8); }
    NrbfBytes& Single(float value) {
        std::uint32_t raw = 0;
        // Copies the float's bit pattern, since a cast would convert the value to an integer.
        std::memcpy(&raw, &value, 4);
        return Little(raw, 4);
    }
    NrbfBytes& Text(std::string_view text) {  // a length-prefixed string
        auto length = static_cast<std::uint32_t>(text.size());
        // The length goes out seven bits at a time, lowest first, and the high bit says that
        // another byte follows. A length of 300 gives AC 02: 300 | 0x80 cut to a byte is AC, and
        // 300 >> 7 is 2.
        while (length >= 0x80) {
            Byte(static_cast<std::uint8_t>(length | 0x80));
            length >>= 7;
        }
        Byte(static_cast<std::uint8_t>(length));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }

    // After the record kind 0 come the root id, the header id -1 and the format version as major
    // 1, minor 0.
    NrbfBytes& Header(std::int32_t rootId) { return Byte(0).Int32(rootId).Int32(-1).Int32(1).Int32(0); }
    NrbfBytes& Library(std::int32_t id, std::string_view name) { return Byte(12).Int32(id).Text(name); }
    NrbfBytes& End() { return Byte(11); }
    NrbfBytes& String(std::int32_t id, std::string_view text) { return Byte(6).Int32(id).Text(text); }
    NrbfBytes& Reference(std::int32_t id) { return Byte(9).Int32(id); }
    NrbfBytes& Null() { return Byte(10); }
    NrbfBytes& Nulls256(std::uint8_t count) { return Byte(13).Byte(count); }
    NrbfBytes& Nulls(std::int32_t count) { return Byte(14).Int32(count); }
    // The first 8 is the record kind for a typed primitive, the second the type code of Int32;
    // TypedSingle uses 11 there.
    NrbfBytes& TypedInt32(std::int32_t value) { return Byte(8).Byte(8).Int32(value); }
    NrbfBytes& TypedSingle(float value) { return Byte(8).Byte(11).Single(value); }
    // Reuses the layout of the class record whose id is metadataId, so only the values follow, in
    // that record's member order.
    NrbfBytes& ClassWithId(std::int32_t id, std::int32_t metadataId) { return Byte(1).Int32(id).Int32(metadataId); }

    // ClassWithMembersAndTypes, or SystemClassWithMembersAndTypes when library is 0.
    NrbfBytes& Class(std::int32_t id, std::string_view name, const std::vector<NrbfMember>& members, std::int32_t library) {
        // The format keeps names, types and type details in three separate runs, hence the three
        // loops over the members. The library id comes last, and only for a class that is not a
        // system class. Member values are not written here; the caller appends them next, in the
        // same order.
        Byte(library == 0 ? 4 : 5).Int32(id).Text(name).Int32(static_cast<std::int32_t>(members.size()));
        for (const auto& member : members) Text(member.name);
        for (const auto& member : members) Byte(static_cast<std::uint8_t>(member.type));
        for (const auto& member : members) {
            switch (member.type) {
                case engine::NrbfBinaryType::Primitive:
                case engine::NrbfBinaryType::PrimitiveArray: Byte(static_cast<std::uint8_t>(member.primitive)); break;
                case engine::NrbfBinaryType::SystemClass: Text(member.className); break;
                case engine::NrbfBinaryType::Class: Text(member.className).Int32(member.library); break;
                default: break;
            }
        }
        if (library != 0) Int32(library);
        return *this;
    }
    // ClassWithMembers, or SystemClassWithMembers when library is 0: names only, values typed.
    NrbfBytes& UntypedClass(std::int32_t id, std::string_view name, const std::vector<std::string>& members, std::int32_t library) {
        // Without types in the record, each value must describe itself, as TypedInt32, String or
        // Reference do.
        Byte(library == 0 ? 2 : 3).Int32(id).Text(name).Int32(static_cast<std::int32_t>(members.size()));
        for (const auto& member : members) Text(member);
        if (library != 0) Int32(library);
        return *this;
    }
    NrbfBytes& Append(const std::vector<std::uint8_t>& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }

    // The chained calls return a reference, so a stream built from a temporary must have its bytes
    // copied within the same statement.
    std::vector<std::uint8_t> bytes;

private:
    NrbfBytes& Little(std::uint64_t value, int size) {
        // Lowest byte first: 300 in four bytes is 2C 01 00 00. Negative numbers arrive already
        // cast to unsigned, so -1 gives four FF bytes.
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        return *this;
    }
};

}  // namespace tilvo::test
