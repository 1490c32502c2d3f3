/*
 * Checks the binary save format from three sides. Trees from MakeTestTree go through
 * NrbfRecordWriter and back through NrbfRecordReader, and must keep their contents. The writer's
 * output is also parsed by NrbfReader or compared byte for byte, so that a mistake shared by
 * writer and typed reader still shows. Streams built by hand with NrbfBytes then cover record
 * kinds the writer does not use, and shapes the typed reader must refuse. The last test compares
 * fresh output with seed files on disk.
 */
#include "NrbfBytes.h"
#include "TestRecords.h"

#include "engine/serialization/Json.h"
#include "engine/serialization/NrbfJson.h"
#include "engine/serialization/NrbfReader.h"
#include "engine/serialization/NrbfRecordReader.h"
#include "engine/serialization/NrbfRecordWriter.h"
#include "engine/serialization/NrbfTypeNames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

using namespace tilvo::engine;
using namespace tilvo::test;
using P = NrbfPrimitive;
using B = NrbfBinaryType;

namespace {

const std::string StringList = NrbfTypeNames::StringList();

// Pieces in enumeration order, as text, so two trees compare including their dictionaries.
std::string PiecesText(const TestGame& game) {
    // A missing dictionary gives "null" and an empty one gives an empty string, so the two do not
    // compare equal.
    if (!game.pieces) return "null";
    std::string text;
    for (const auto& [name, piece] : *game.pieces) text += name + "=" + ToJson(piece) + ";";
    return text;
}

// Writes and reads a tree, and returns null if reading failed. The failure is reported with EXPECT
// because ASSERT cannot be used in a function that returns a value, so callers must check the
// pointer before using it.
std::unique_ptr<TestRoot> RoundTrip(const TestRoot& root) {
    const auto bytes = NrbfRecordWriter::Write(root);
    auto read = NrbfRecordReader::Read<TestRoot>(bytes);
    EXPECT_TRUE(read) << read.Error();
    return read ? read.TakeValue() : nullptr;
}

}  // namespace

TEST(Nrbf, RoundTripKeepsEveryFieldListAndDictionaryEntryInOrder) {
    struct Case {
        const char* name;
        int pieces;
        int scores;
    };
    // The larger counts leave unused slots behind the list items: 50 scores sit in an array of 64,
    // and the 14 slots past the size must not come back as scores.
    for (const Case c : {Case{"empty collections", 0, 0}, Case{"one of each", 1, 1}, Case{"capacity tails", 5, 9},
                         Case{"a 10x10 game", 600, 50}}) {
        SCOPED_TRACE(c.name);
        const auto tree = MakeTestTree(c.pieces, c.scores);
        const auto read = RoundTrip(*tree);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(ToJson(*read), ToJson(*tree));
        // ToJson leaves the dictionary out, so the pieces need their own comparison, which also
        // covers their order.
        EXPECT_EQ(PiecesText(*read->Game), PiecesText(*tree->Game));
        EXPECT_EQ(read->Game->pieces->Size(), static_cast<std::size_t>(c.pieces));
    }
}

// Unlike JSON, where null reads back as a default record, the binary form keeps a null record and
// a null dictionary as null.
TEST(Nrbf, RoundTripKeepsNullsAndEmptyStrings) {
    TestRoot root;
    root.Settings.reset();
    root.Game->pieces.reset();
    root.Game->boardId = "";
    // Three labels occupy four slots, so the empty last label stands right before a null spare
    // slot. The list size must keep the one and drop the other.
    root.Labels = {"", "x", ""};
    const auto read = RoundTrip(root);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Settings, nullptr);
    EXPECT_EQ(read->Game->pieces, nullptr);
    EXPECT_EQ(read->Game->boardId, "");
    EXPECT_EQ(read->Labels, (std::vector<std::string>{"", "x", ""}));
}

TEST(Nrbf, AStandardDecoderSeesOurClassesListsAndDictionary) {
    auto tree = MakeTestTree(2, 1);
    tree->Labels = {"builtin"};
    const auto bytes = NrbfRecordWriter::Write(*tree);
    const auto document = NrbfReader::Parse(bytes);
    ASSERT_TRUE(document) << document.Error();
    // The parser must end exactly at the last byte, with nothing left over behind MessageEnd.
    EXPECT_EQ(document.Value().StreamLength(), bytes.size());
    // The JSON view shows lists and dictionaries as plain arrays and objects and hides their inner
    // members. The elapsed time was stored as the float nearest 83.52, which reads
    // 83.5199966430664 once widened to a double.
    const auto expected = nlohmann::json::parse(R"({
      "Version": 6,
      "Settings": {"PlayMusic": true, "MusicVolume": 0.75, "SpinSpeed": 5.0, "__class__": "TestSettings"},
      "Game": {"boardId": "tilvo.board.cube10x10", "elapsedTime": 83.5199966430664, "moves": 17,
               "pieces": {"Piece_0": {"pictureIndex": 0, "matched": true, "__class__": "TestPiece"},
                          "Piece_1": {"pictureIndex": 0, "matched": false, "__class__": "TestPiece"}},
               "__class__": "TestGame"},
      "Labels": ["builtin"],
      "Scores": [{"boardId": "tilvo.board.cube2x2", "score": 0, "elapsed": 30.5, "scoreAt": 638400000000000000,
                  "__class__": "TestScore"}],
      "__class__": "TestRoot"})");
    // Converting to nlohmann::json sorts the keys, so this checks names and values but not member
    // order.
    EXPECT_EQ(nlohmann::json(NrbfJson::FromDocument(document.Value())), expected);
}

TEST(Nrbf, WriterUsesThePlatformsSystemClassNamesAndShapes) {
    const auto tree = MakeTestTree(2, 5);
    const auto document = NrbfReader::Parse(NrbfRecordWriter::Write(*tree));
    ASSERT_TRUE(document) << document.Error();
    const NrbfDocument& doc = document.Value();
    // Returns the first class object with exactly this name, or null. The pointer leads into doc,
    // so it is good only while the document lives. Objects of other kinds are passed over before
    // ClassOf is asked about them.
    const auto classNamed = [&](std::string_view name) -> const NrbfObject* {
        for (const auto& object : doc.Objects()) {
            if (object.kind == NrbfObject::Kind::Class && doc.ClassOf(object).name == name) return &object;
        }
        return nullptr;
    };
    // Type arguments in generic class names carry the full assembly name, so both strings become
    // part of the names looked up below.
    const std::string mscorlib = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
    const std::string own = "Tilvo, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

    const NrbfObject* root = doc.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(doc.ClassOf(*root).name, "TestRoot");
    EXPECT_EQ(doc.ClassOf(*root).library, own);

    const NrbfObject* labels = classNamed("System.Collections.Generic.List`1[[System.String, " + mscorlib + "]]");
    ASSERT_NE(labels, nullptr);
    // List and Dictionary belong to the platform and are written as system classes, which name no
    // library; the record classes point to the Tilvo library instead.
    EXPECT_TRUE(doc.ClassOf(*labels).system);
    EXPECT_EQ(doc.ClassOf(*labels).memberNames, (std::vector<std::string>{"_items", "_size", "_version"}));
    const NrbfObject* items = doc.Resolve(*doc.Member(*labels, "_items"));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->values.size(), 4u);  // capacity 4 for three labels, the last slot null
    EXPECT_TRUE(items->values[3].IsNull());

    const NrbfObject* scores = classNamed("System.Collections.Generic.List`1[[TestScore, " + own + "]]");
    ASSERT_NE(scores, nullptr);
    // memberTypes runs parallel to memberNames, so index 0 is _items.
    EXPECT_EQ(doc.ClassOf(*scores).memberTypes[0].className, "TestScore[]");
    // Five scores pass the first capacity of 4, so the array has 8 slots.
    EXPECT_EQ(doc.Resolve(*doc.Member(*scores, "_items"))->values.size(), 8u);

    const NrbfObject* pieces = classNamed("System.Collections.Generic.Dictionary`2[[System.String, " + mscorlib +
                                          "],[TestPiece, " + own + "]]");
    ASSERT_NE(pieces, nullptr);
    const NrbfClass& dictionary = doc.ClassOf(*pieces);
    EXPECT_EQ(dictionary.memberNames, (std::vector<std::string>{"Version", "Comparer", "HashSize", "KeyValuePairs"}));
    EXPECT_EQ(dictionary.memberTypes[1].className, "System.Collections.Generic.GenericEqualityComparer`1[[System.String, " + mscorlib + "]]");
    EXPECT_EQ(dictionary.memberTypes[3].className, "System.Collections.Generic.KeyValuePair`2[[System.String, " + mscorlib +
                                                       "],[TestPiece, " + own + "]][]");
    // The parsed value is held as a 64-bit integer, and std::get throws if another type is stored.
    // Two pieces fit the smallest table size, 3.
    EXPECT_EQ(std::get<std::int64_t>(doc.Member(*pieces, "HashSize")->data), 3);
    const NrbfObject* comparer = doc.Resolve(*doc.Member(*pieces, "Comparer"));
    ASSERT_NE(comparer, nullptr);
    // The comparer object must have the very class its member declares, down to the assembly name.
    EXPECT_EQ(doc.ClassOf(*comparer).name, dictionary.memberTypes[1].className);
    const NrbfObject* pairs = doc.Resolve(*doc.Member(*pieces, "KeyValuePairs"));
    ASSERT_NE(pairs, nullptr);
    // The pairs array is exactly as long as the dictionary, without the spare slots a list has.
    ASSERT_EQ(pairs->values.size(), 2u);
    const NrbfObject* pair = doc.Resolve(pairs->values[0]);
    // The array type is the pair's class name plus "[]", so the two spellings must agree character
    // for character.
    EXPECT_EQ(doc.ClassOf(*pair).name + "[]", dictionary.memberTypes[3].className);
    EXPECT_EQ(doc.ClassOf(*pair).memberNames, (std::vector<std::string>{"key", "value"}));
    EXPECT_LT(pair->id, 0);  // a value type, as the platform numbers them
}

TEST(Nrbf, CollectionSizesFollowThePlatformsGrowth) {
    // A list starts at 4 slots and doubles: 30 items need 4, 8, 16, 32, and 200 end at 256. An
    // empty list has no slots at all.
    const std::pair<std::size_t, std::int32_t> capacities[] = {{0, 0}, {1, 4}, {4, 4}, {5, 8}, {30, 32}, {50, 64}, {200, 256}};
    for (const auto& [count, capacity] : capacities) EXPECT_EQ(NrbfRecordWriter::ListCapacity(count), capacity) << count;
    // Table sizes follow a dictionary that grows as entries are added, by steps such as 3, 7, 17,
    // 37. The result is not the smallest prime that fits: 11 would hold 8 entries and 29 would
    // hold 24, but the expected sizes are 17 and 37.
    const std::pair<std::size_t, std::int32_t> hashSizes[] = {{0, 0}, {1, 3}, {3, 3}, {4, 7}, {8, 17}, {24, 37}, {600, 919}};
    for (const auto& [count, size] : hashSizes) EXPECT_EQ(NrbfRecordWriter::HashSize(count), size) << count;
}

TEST(Nrbf, SmallRecordIsWrittenByteForByte) {
    // Fixes the writer's numbering as well as its layout: the root is object 1, its library is 2,
    // and the library record comes before the class that uses it. The values are 7 as four bytes
    // and true as a single 1.
    const auto expected = NrbfBytes()
                              .Header(1)
                              .Library(2, "Tilvo, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null")
                              .Class(1, "TestPiece", {NrbfMember::Primitive("pictureIndex", P::Int32), NrbfMember::Primitive("matched", P::Boolean)}, 2)
                              .Int32(7)
                              .Byte(1)
                              .End()
                              .bytes;
    EXPECT_EQ(NrbfRecordWriter::Write(TestPiece{7, true}), expected);
}

TEST(Nrbf, ReaderTakesStringReferencesForwardReferencesInlineRecordsAndNullRuns) {
    // Records our writer never emits: a string member given by reference to an earlier string,
    // references to objects that come later, an inline class record as a member value, and
    // list slots in ObjectNullMultiple and ObjectNullMultiple256 runs.
    NrbfBytes stream;
    // The root, object 1, holds Version 42, an inline Settings, references to objects 4 and 5 that
    // follow later, and a null Scores. The 300 list slots are filled by "builtin", a reference to
    // "late", 2 nulls, "x", then runs of 256 and 39 nulls: 1 + 1 + 2 + 1 + 256 + 39 = 300. The
    // game's boardId points back to string 7 inside that array.
    stream.Header(1)
        .Library(2, "Other, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null")
        .Class(1, "TestRoot",
               {NrbfMember::Primitive("Version", P::Int64), NrbfMember::Class("Settings", "TestSettings", 2),
                NrbfMember::Class("Game", "TestGame", 2), NrbfMember::System("Labels", StringList),
                NrbfMember::System("Scores", "System.Collections.Generic.List`1[[TestScore, Other]]")},
               2)
        .Int64(42)
        .Class(3, "TestSettings", {NrbfMember::Primitive("MusicVolume", P::Single), NrbfMember::Primitive("PlayMusic", P::Boolean)}, 2)
        .Single(0.5f)
        .Byte(0)
        .Reference(4)
        .Reference(5)
        .Null()
        .Class(5, StringList,
               {NrbfMember::Of("_items", B::StringArray), NrbfMember::Primitive("_size", P::Int32), NrbfMember::Primitive("_version", P::Int32)}, 0)
        .Reference(6)
        .Int32(5)
        .Int32(9)
        .Byte(17)  // ArraySingleString of 300 slots
        .Int32(6)
        .Int32(300)
        .String(7, "builtin")
        .Reference(8)
        .Nulls(2)
        .String(9, "x")
        .Nulls(256)
        .Nulls256(39)
        .Class(4, "TestGame", {NrbfMember::String("boardId"), NrbfMember::Primitive("moves", P::Int32)}, 2)
        .Reference(7)
        .Int32(9)
        .String(8, "late")
        .End();
    const auto read = NrbfRecordReader::Read<TestRoot>(stream.bytes);
    ASSERT_TRUE(read) << read.Error();
    const TestRoot& root = *read.Value();
    EXPECT_EQ(root.Version, 42);
    // The stream gives MusicVolume before PlayMusic, so members must be matched by name and not by
    // position.
    EXPECT_EQ(root.Settings->MusicVolume, 0.5f);
    EXPECT_FALSE(root.Settings->PlayMusic);
    EXPECT_EQ(root.Settings->SpinSpeed, 5);  // not in the stream: the default
    EXPECT_EQ(root.Game->boardId, "builtin");
    EXPECT_EQ(root.Game->moves, 9);
    // Only the first five slots count, as _size is 5. The two nulls among them become empty
    // strings, since a std::string cannot be null.
    EXPECT_EQ(root.Labels, (std::vector<std::string>{"builtin", "late", "", "", "x"}));
    // A null list reads as an empty one.
    EXPECT_TRUE(root.Scores.empty());
}

TEST(Nrbf, ReaderTakesUntypedClassRecordsAndAnEmptyDictionary) {
    NrbfBytes stream;
    // Neither class record declares types, so each number brings its own type code. The member
    // "unknown" has no field in TestGame, yet its value must still be read from the stream. The
    // dictionary, object 4, has no KeyValuePairs member, which stands for zero entries.
    stream.Header(1)
        .Library(2, "L")
        .UntypedClass(1, "TestGame", {"boardId", "elapsedTime", "moves", "pieces", "unknown"}, 2)
        .String(3, "b")
        .TypedSingle(1.5f)
        .TypedInt32(7)
        .Reference(4)
        .TypedInt32(99)
        .UntypedClass(4, NrbfTypeNames::Dictionary("TestPiece"), {"Version", "Comparer", "HashSize"}, 0)
        .TypedInt32(0)
        .Null()
        .TypedInt32(0)
        .End();
    const auto read = NrbfRecordReader::Read<TestGame>(stream.bytes);
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(read.Value()->boardId, "b");
    EXPECT_EQ(read.Value()->elapsedTime, 1.5f);
    EXPECT_EQ(read.Value()->moves, 7);
    // A dictionary without pairs must still give an object, because null is a different state that
    // the round trip keeps apart.
    ASSERT_NE(read.Value()->pieces, nullptr);
    EXPECT_TRUE(read.Value()->pieces->Empty());
}

TEST(Nrbf, ReaderTakesObjectArraysClassWithIdAndLibrariesInsideValues) {
    const std::string pair = NrbfTypeNames::KeyValuePair("TestPiece");
    NrbfBytes stream;
    // The scores array has four slots: a full class record, a null, a ClassWithId that reuses the
    // layout of object 8, and a null past the size of 3. The library record before the first score
    // takes no slot. The pairs have negative ids, and the second reuses the layout of -12. Piece
    // 14 stands inside its pair, while piece 17 is referenced first and defined near the end,
    // after the comparer the dictionary points to.
    stream.Header(1)
        .Library(2, "L")
        .Class(1, "TestRoot", {NrbfMember::Class("Game", "TestGame", 2), NrbfMember::System("Scores", NrbfTypeNames::RecordList("TestScore"))}, 2)
        .Reference(3)
        .Reference(4)
        .Class(3, "TestGame", {NrbfMember::System("pieces", NrbfTypeNames::Dictionary("TestPiece"))}, 2)
        .Reference(5)
        .Class(4, NrbfTypeNames::RecordList("TestScore"),
               {NrbfMember::Of("_items", B::ObjectArray), NrbfMember::Primitive("_size", P::Int32), NrbfMember::Primitive("_version", P::Int32)}, 0)
        .Reference(6)
        .Int32(3)
        .Int32(0)
        .Byte(16)  // ArraySingleObject of 4 slots
        .Int32(6)
        .Int32(4)
        .Library(7, "Late")
        .Class(8, "TestScore", {NrbfMember::Primitive("score", P::Int32)}, 7)
        .Int32(11)
        .Null()  // a null inside the list's size is skipped
        .ClassWithId(9, 8)
        .Int32(12)
        .Null()
        .Class(5, NrbfTypeNames::Dictionary("TestPiece"),
               {NrbfMember::Primitive("Version", P::Int32), NrbfMember::System("Comparer", NrbfTypeNames::StringComparer()),
                NrbfMember::Primitive("HashSize", P::Int32), NrbfMember::System("KeyValuePairs", pair + "[]")},
               0)
        .Int32(2)
        .Reference(10)
        .Int32(3)
        .Reference(11)
        .Byte(7)  // BinaryArray, single-dimensional, of 2 pairs
        .Int32(11)
        .Byte(0)
        .Int32(1)
        .Int32(2)
        .Byte(3)
        .Text(pair)
        .Class(-12, pair, {NrbfMember::String("key"), NrbfMember::Class("value", "TestPiece", 2)}, 0)
        .String(13, "P1")
        .Class(14, "TestPiece", {NrbfMember::Primitive("pictureIndex", P::Int32), NrbfMember::Primitive("matched", P::Boolean)}, 2)
        .Int32(4)
        .Byte(0)
        .ClassWithId(-15, -12)
        .String(16, "P2")
        .Reference(17)
        .Class(10, NrbfTypeNames::StringComparer(), {}, 0)
        .ClassWithId(17, 14)
        .Int32(5)
        .Byte(1)
        .End();
    const auto read = NrbfRecordReader::Read<TestRoot>(stream.bytes);
    ASSERT_TRUE(read) << read.Error();
    const TestRoot& root = *read.Value();
    // _size says 3, but the null in the second slot is dropped, so scores 11 and 12 end up next to
    // each other.
    ASSERT_EQ(root.Scores.size(), 2u);
    EXPECT_EQ(root.Scores[0].score, 11);
    EXPECT_EQ(root.Scores[1].score, 12);
    EXPECT_EQ(PiecesText(*root.Game), R"(P1={"pictureIndex":4,"matched":false};P2={"pictureIndex":5,"matched":true};)");
}

TEST(Nrbf, TypedReadFailsOnShapesOurRecordsCannotHold) {
    // Wraps a body in header, library 2 and MessageEnd, so each case writes only its own records
    // and the stream stays well formed. The body must define object 1, the root.
    const auto withRoot = [](const std::function<void(NrbfBytes&)>& body) {
        NrbfBytes stream;
        stream.Header(1).Library(2, "L");
        body(stream);
        return stream.End().bytes;
    };
    // Writes a TestRoot whose Scores list claims the given size. The list refers to object 4 as
    // its item array, which the caller must write next.
    const auto scoresList = [](NrbfBytes& s, std::int32_t size) {
        s.Class(1, "TestRoot", {NrbfMember::System("Scores", NrbfTypeNames::RecordList("TestScore"))}, 2)
            .Reference(3)
            .Class(3, NrbfTypeNames::RecordList("TestScore"),
                   {NrbfMember::Of("_items", B::ObjectArray), NrbfMember::Primitive("_size", P::Int32), NrbfMember::Primitive("_version", P::Int32)}, 0)
            .Reference(4)
            .Int32(size)
            .Int32(0);
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    // Each row pairs a stream that parses with a part of the error the typed reader must give. In
    // the range case 1ll << 40 is a valid Int64, but far beyond the 2147483647 an Int32 field can
    // hold.
    const Case cases[] = {
        {"root of another class", withRoot([](NrbfBytes& s) { s.Class(1, "Other", {}, 2); }), "expected class TestRoot, found class Other"},
        {"text for a number", withRoot([](NrbfBytes& s) { s.Class(1, "TestRoot", {NrbfMember::String("Version")}, 2).String(3, "6"); }),
         "TestRoot.Version: expected an Int64"},
        {"another class for a nested record",
         withRoot([](NrbfBytes& s) { s.Class(1, "TestRoot", {NrbfMember::Class("Game", "TestScore", 2)}, 2).Reference(3).Class(3, "TestScore", {}, 2); }),
         "expected class TestGame, found class TestScore"},
        {"Int32 out of range", withRoot([](NrbfBytes& s) { s.Class(1, "TestScore", {NrbfMember::Primitive("score", P::Int64)}, 2).Int64(1ll << 40); }),
         "TestScore.score: expected an Int32"},
        {"one record in two places",
         withRoot([&](NrbfBytes& s) {
             // Both slots refer to object 5. That is legal in a stream, where objects may be
             // shared, but in a tree of records each record has one place.
             scoresList(s, 2);
             s.Byte(16).Int32(4).Int32(2).Reference(5).Reference(5).Class(5, "TestScore", {}, 2);
         }),
         "object 5 is referenced twice"},
        {"list size beyond its slots",
         withRoot([&](NrbfBytes& s) {
             // The size claims three items over an array of two, so a reader that trusted it would
             // run past the slots.
             scoresList(s, 3);
             s.Byte(16).Int32(4).Int32(2).Nulls256(2);
         }),
         "list size 3 exceeds its 2 item slots"},
        {"a list that is a string", withRoot([](NrbfBytes& s) { s.Class(1, "TestRoot", {NrbfMember::Of("Labels", B::String)}, 2).String(3, "x"); }),
         "Labels: expected a list, found a string"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Shows that the stream itself is sound, so the error below must come from matching it to
        // the record types and not from parsing.
        ASSERT_TRUE(NrbfReader::Parse(c.bytes)) << NrbfReader::Parse(c.bytes).Error();
        // The range case is the only one whose root is a TestScore. It is picked by its name, so
        // renaming that row means changing this line too.
        const auto read = c.name == std::string("Int32 out of range") ? NrbfRecordReader::Read<TestScore>(c.bytes).Error()
                                                                       : NrbfRecordReader::Read<TestRoot>(c.bytes).Error();
        EXPECT_NE(read.find(c.error), std::string::npos) << read;
    }
}

TEST(Nrbf, DuplicateDictionaryKeysFail) {
    TestGame game;
    game.pieces->Add("A", TestPiece{1, false});
    game.pieces->Add("B", TestPiece{2, false});
    auto bytes = NrbfRecordWriter::Write(game);
    // Rename key "B" to "A" in place: both key strings are one byte long.
    for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
        // A one-letter string is stored as the length byte 1 followed by the letter, which is the
        // pattern searched for. Since the length stays the same, nothing else in the stream moves
        // and it still parses.
        if (bytes[i] == 1 && bytes[i + 1] == 'B') bytes[i + 1] = 'A';
    }
    const auto read = NrbfRecordReader::Read<TestGame>(bytes);
    ASSERT_FALSE(read);
    // The message must name the repeated key, so that a damaged save can be traced to its entry.
    EXPECT_NE(read.Error().find("dictionary key \"A\" appears twice"), std::string::npos) << read.Error();
}

// Relies on MakeTestTree giving the same tree on each run; a change to its values breaks this test
// just as a change of the layout does.
TEST(Nrbf, WriterOutputMatchesTheCommittedSeedSaves) {
    // The seeds of the fuzz corpus double as a check that the layout of saves does not drift.
    // After an intended format change: TILVO_UPDATE_SEEDS=1 rewrites them.
    struct Seed {
        const char* file;
        int pieces;
        int scores;
    };
    for (const Seed seed : {Seed{"fresh.nrbf", 0, 0}, Seed{"in_progress.nrbf", 6, 3}}) {
        SCOPED_TRACE(seed.file);
        const std::string path = std::string(TILVO_TEST_DATA_DIR) + "/nrbf/seeds/" + seed.file;
        const auto bytes = NrbfRecordWriter::Write(*MakeTestTree(seed.pieces, seed.scores));
        // Only the presence of the variable counts, so even TILVO_UPDATE_SEEDS=0 rewrites the
        // files. The comparison below then reads back what was just written.
        if (std::getenv("TILVO_UPDATE_SEEDS") != nullptr) {
            // The temporary stream closes at the end of this statement, so the file is complete
            // before it is opened for reading.
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // A file that cannot be opened yields no bytes, so a missing seed shows up as a failed
        // comparison. Binary mode and the stream buffer iterators keep line-end and blank bytes as
        // they are.
        std::ifstream file(path, std::ios::binary);
        const std::vector<std::uint8_t> committed{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        EXPECT_EQ(committed, bytes);
    }
}
