/*
 * Feeds the NRBF readers streams that are malformed, cut short or randomly altered, and checks
 * that they are refused with an error or, for random damage, read as a consistent tree. NrbfBytes
 * builds the hand-made streams record by record, while NrbfRecordWriter supplies whole saves to
 * damage. Reading has two stages: NrbfReader::Parse turns bytes into a document, then
 * NrbfRecordReader builds typed records from it and may still refuse.
 */
#include "NrbfBytes.h"
#include "TestRecords.h"

#include "engine/serialization/NrbfJson.h"
#include "engine/serialization/NrbfReader.h"
#include "engine/serialization/NrbfRecordReader.h"
#include "engine/serialization/NrbfRecordWriter.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace tilvo::engine;
using namespace tilvo::test;
using P = NrbfPrimitive;

namespace {

// Opens a stream whose root is object 1 and whose library is 2, the ids the cases build on.
// MessageEnd is left out: a case that has to be read to its end adds End() itself.
NrbfBytes Started() {
    NrbfBytes stream;
    stream.Header(1).Library(2, "L");
    return stream;
}

}  // namespace

TEST(NrbfHostile, DamagedStreamsFailWithWhatAndWhere) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;
        NrbfLimits limits = {};
    };
    NrbfBytes deep = Started();
    // Each level takes 9 bytes and holds the next as its single element, so the limit of 64 has to
    // stop the descent early in the 90,000 bytes.
    for (int i = 0; i < 10000; ++i) deep.Byte(16).Int32(1 + i).Int32(1);  // arrays nested inline
    // A class of 5000 members, then a 9-byte ClassWithId that would need 5000 values again.
    NrbfBytes wide = Started();
    std::vector<NrbfMember> members(5000, NrbfMember::String("a"));
    wide.Byte(16).Int32(1).Int32(2).Class(3, "Wide", members, 2);
    // Written as single nulls because a null run is refused among class members. Each member
    // therefore takes at least one byte, so a count can be checked against the bytes left: for the
    // second object, 5000 against the 1 byte of MessageEnd.
    for (int i = 0; i < 5000; ++i) wide.Null();
    wide.ClassWithId(4, 3).End();
    // Whole streams of an empty array of strings, had the product of their dimensions wrapped to 0.
    auto dimensions = [](std::vector<std::int32_t> lengths) {
        NrbfBytes stream = Started();
        // 65536 x 65536 is 2^32, which is 0 in 32 bits; four such lengths make 2^64, which is 0 in
        // 64 bits.
        stream.Byte(7).Int32(1).Byte(2).Int32(static_cast<std::int32_t>(lengths.size()));
        for (const std::int32_t length : lengths) stream.Int32(length);
        return stream.Byte(1).End().bytes;
    };
    // With the item limit lifted, only an overflow check is left to refuse the 2^64 product.
    NrbfLimits unlimited;
    unlimited.maxItems = std::numeric_limits<std::size_t>::max();
    // Each error is a part of the expected message. String length prefixes carry 7 bits per byte,
    // lowest first: FF FF FF FF 07 is 2^31 - 1, still a valid length, so only the missing text is
    // at fault, while a last byte of 0F sets bit 31. The huge null run is a complete stream of few
    // bytes, so the item limit has to refuse it.
    const Case cases[] = {
        {"values of a reused wide class", wide.bytes, "class of 5000 members exceeds the remaining 1 bytes"},
        {"empty", {}, "stream ends early"},
        {"no header", NrbfBytes().Library(2, "L").End().bytes, "does not start with a serialization header"},
        {"other format version", NrbfBytes().Byte(0).Int32(1).Int32(-1).Int32(2).Int32(0).End().bytes, "unsupported format version 2.0"},
        {"no message end", Started().String(1, "x").bytes, "before its MessageEnd"},
        {"string longer than the stream", Started().Byte(6).Int32(1).Byte(0xFF).Byte(0xFF).Byte(0xFF).Byte(0xFF).Byte(0x07).bytes,
         "stream ends early (needs 2147483647 more bytes"},
        {"length prefix beyond 31 bits", Started().Byte(6).Int32(1).Byte(0xFF).Byte(0xFF).Byte(0xFF).Byte(0xFF).Byte(0x0F).bytes,
         "longer than 31 bits"},
        {"huge member count", Started().Byte(5).Int32(1).Text("X").Int32(0x7FFFFFFF).bytes, "member count 2147483647 exceeds"},
        {"huge primitive array", Started().Byte(15).Int32(1).Int32(0x7FFFFFFF).Byte(9).bytes, "array of 2147483647 items exceeds"},
        {"huge null run", Started().Byte(16).Int32(1).Int32(0x7FFFFFFF).Nulls(0x7FFFFFFF).End().bytes, "more than 1048576 items"},
        {"huge array dimensions", Started().Byte(7).Int32(1).Byte(2).Int32(2).Int32(65536).Int32(65536).bytes, "more than 1048576 items"},
        {"array dimensions whose product wraps 32 bits", dimensions({65536, 65536}), "more than 1048576 items"},
        {"array dimensions whose product wraps 64 bits", dimensions({65536, 65536, 65536, 65536}), "array of more than", unlimited},
        {"array rank", Started().Byte(7).Int32(1).Byte(2).Int32(1000).bytes, "array rank 1000 out of range"},
        {"negative length", Started().Byte(17).Int32(1).Int32(-1).bytes, "negative array length -1"},
        {"deep nesting", deep.bytes, "records nested deeper than 64"},
        {"missing reference target", Started().Byte(16).Int32(1).Int32(1).Reference(9).End().bytes, "object 1 refers to missing object 9"},
        {"duplicate id", Started().String(1, "a").String(1, "b").End().bytes, "object id 1 defined twice"},
        {"unknown metadata", Started().ClassWithId(1, 5).End().bytes, "unknown class metadata 5"},
        {"library not yet defined", NrbfBytes().Header(1).Class(1, "X", {}, 9).End().bytes, "library id 9 used before"},
        {"method call", Started().Byte(21).bytes, "remoting method records are not supported"},
        {"unknown record", Started().Byte(99).bytes, "unexpected record kind 99"},
        {"null run past the array", Started().Byte(16).Int32(1).Int32(2).Nulls256(5).End().bytes, "null run of 5 past the end"},
        {"null run among members", Started().Class(1, "X", {NrbfMember::String("a")}, 2).Nulls256(2).End().bytes, "null run among class members"},
        {"invalid primitive", Started().Byte(16).Int32(1).Int32(1).Byte(8).Byte(18).End().bytes, "invalid primitive type 18"},
        {"missing root", NrbfBytes().Header(5).String(1, "x").End().bytes, "root object 5 is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = NrbfReader::Parse(c.bytes, c.limits);
        ASSERT_FALSE(parsed);
        EXPECT_NE(parsed.Error().find(c.error), std::string::npos) << parsed.Error();
        EXPECT_NE(parsed.Error().find(" at offset "), std::string::npos) << parsed.Error();
    }
}

TEST(NrbfHostile, EveryTruncationOfASaveFails) {
    const auto bytes = NrbfRecordWriter::Write(*MakeTestTree(6, 3));
    // Length 0 counts as a truncation, the full length does not. The longest prefix lacks only the
    // closing MessageEnd and must still be refused.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        const std::span<const std::uint8_t> prefix(bytes.data(), length);
        const auto read = NrbfRecordReader::Read<TestRoot>(prefix);
        ASSERT_FALSE(read) << "a prefix of " << length << " bytes was accepted";
        EXPECT_FALSE(read.Error().empty());
    }
}

TEST(NrbfHostile, MutatedSavesAreRefusedWithWhereOrReadBackWhole) {
    // Seeded, so a failure reproduces; the fuzz target explores much further.
    const auto original = NrbfRecordWriter::Write(*MakeTestTree(12, 4));
    std::mt19937 random(20240611);
    int refused = 0;
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        auto bytes = original;
        const int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits; ++e) {
            // The size is read again for each edit because erasing and inserting change it. The
            // position stays below it, so an insertion lands before an existing byte, never after
            // the last.
            const std::size_t at = random() % bytes.size();
            switch (random() % 3) {
                case 0: bytes[at] = static_cast<std::uint8_t>(random()); break;
                case 1: bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at)); break;
                default: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<std::uint8_t>(random())); break;
            }
        }
        // What Parse accepts is also dumped as JSON, with invalid UTF-8 replaced, since damaged
        // text would otherwise make dump throw.
        const auto document = NrbfReader::Parse(bytes);
        if (!document) {
            // A stream refusal names the offset it stopped at.
            ASSERT_NE(document.Error().find(" at offset "), std::string::npos) << "round " << round << ": " << document.Error();
            ++refused;
            continue;
        }
        (void)NrbfJson::FromDocument(document.Value()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // A well-formed document may still not fit TestRoot. That counts as refused too, but its
        // error only has to be non-empty, not name an offset.
        const auto read = NrbfRecordReader(document.Value()).ReadRoot<TestRoot>();
        if (!read) {
            ASSERT_FALSE(read.Error().empty()) << "round " << round;
            ++refused;
            continue;
        }
        // What the reader took is a whole tree: written again, it reads back the same.
        const auto again = NrbfRecordWriter::Write(*read.Value());
        const auto reread = NrbfRecordReader::Read<TestRoot>(again);
        ASSERT_TRUE(reread) << "round " << round << ": " << reread.Error();
        // Compares the two written forms, not the damaged input, whose bytes need not be laid out
        // as the writer would lay them.
        ASSERT_EQ(NrbfRecordWriter::Write(*reread.Value()), again) << "round " << round;
        ++accepted;
    }
    // Most damage is caught; the rest landed in values (a changed number or letter).
    EXPECT_GT(refused, accepted);
}
