/*
 * Checks the JSON text form of the test records in both directions: ToJson and ToJsonIndented must
 * give the expected text, and FromJson must turn text back into a record or an error. The reader
 * lays the keys it finds over a default record, so a missing, null or mistyped value leaves the
 * default in place. Text that is not one object, or that nests too deep, fails as a whole.
 * Dictionaries stay out of the text, so a comparison through ToJson says nothing about them.
 */
#include "TestRecords.h"

#include "engine/core/Log.h"
#include "engine/serialization/Json.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bit>
#include <cstring>

using namespace tilvo::engine;
using namespace tilvo::test;

TEST(Json, WireTextHasDeclarationOrderExactNumbersAndNoDictionary) {
    TestRoot root;
    // Doubles of this size lie 128 apart, so the text can only match if the integer never passes
    // through one.
    root.Version = 638412345678901234;  // ticks lose their last digits through a double
    root.Settings->MusicVolume = 83.52f;
    root.Game->boardId = "say \"hi\"\\\n";
    root.Game->elapsedTime = 0.1f;
    // Added only to show that it leaves no trace: the expected text goes from "moves" straight to
    // the end of "Game".
    root.Game->pieces->Add("Piece_0", TestPiece{3, true});
    root.Labels = {"builtin", ""};
    // 1e-45f is the smallest positive float, a subnormal, and must come out in its short form
    // rather than as 0.
    root.Scores.push_back(TestScore{"b", -7, 1e-45f, -1});
    EXPECT_EQ(ToJson(root),
              R"({"Version":638412345678901234,"Settings":{"PlayMusic":true,"MusicVolume":83.52,"SpinSpeed":5},)"
              R"("Game":{"boardId":"say \"hi\"\\\n","elapsedTime":0.1,"moves":0},"Labels":["builtin",""],)"
              R"("Scores":[{"boardId":"b","score":-7,"elapsed":1e-45,"scoreAt":-1}]})");
}

TEST(Json, NullNestedRecordIsWrittenAsNullAndReadsBackAsDefault) {
    TestRoot root;
    root.Settings.reset();
    const std::string text = ToJson(root);
    EXPECT_NE(text.find(R"("Settings":null)"), std::string::npos);
    // Null does not survive JSON: the reader leaves the default Settings object where the text
    // says null, so SpinSpeed is 5 again.
    const auto read = FromJson<TestRoot>(text);
    ASSERT_TRUE(read) << read.Error();
    ASSERT_NE(read.Value()->Settings, nullptr);
    EXPECT_EQ(read.Value()->Settings->SpinSpeed, 5);
}

TEST(Json, ReadingOverwritesPresentKeysAndKeepsDefaultsForTheRest) {
    struct Case {
        const char* text;
        std::int64_t version;
        bool playMusic;
        float volume;
        std::string boardId;
        std::size_t labels;
    };
    // Each row gives a text and the values expected after reading; 6, true, 0.25 and the 2x2 board
    // are the defaults. In the out-of-range row 18446744073709551615 would become -1 if it were
    // forced into an Int64, and 1e300 would become infinity as a float. The last row shows that a
    // plain integer is accepted for a float.
    const Case cases[] = {
        {R"({})", 6, true, 0.25f, "tilvo.board.cube2x2", 0},
        {R"({"Version":638412345678901234})", 638412345678901234, true, 0.25f, "tilvo.board.cube2x2", 0},
        // A missing nested record keeps its defaults; a partial one keeps the absent fields.
        {R"({"Settings":{"MusicVolume":83.52}})", 6, true, 83.52f, "tilvo.board.cube2x2", 0},
        {R"({"Unknown":{"x":[1,2]},"Game":{"boardId":"b","extra":true},"Labels":["a","b","c"]})", 6, true, 0.25f, "b", 3},
        // Wrong JSON types keep the default instead of failing the whole text.
        {R"({"Version":"7","Settings":{"PlayMusic":1,"MusicVolume":null},"Game":{"boardId":5},"Labels":{}})", 6, true, 0.25f,
         "tilvo.board.cube2x2", 0},
        // Out-of-range integers are a wrong type too.
        {R"({"Version":18446744073709551615,"Game":{"moves":4294967296},"Settings":{"MusicVolume":1e300}})", 6, true, 0.25f,
         "tilvo.board.cube2x2", 0},
        {R"({"Settings":{"PlayMusic":false,"MusicVolume":1}})", 6, false, 1.0f, "tilvo.board.cube2x2", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = FromJson<TestRoot>(c.text);
        ASSERT_TRUE(read) << read.Error();
        const TestRoot& root = *read.Value();
        EXPECT_EQ(root.Version, c.version);
        ASSERT_NE(root.Settings, nullptr);
        EXPECT_EQ(root.Settings->PlayMusic, c.playMusic);
        EXPECT_EQ(root.Settings->MusicVolume, c.volume);
        ASSERT_NE(root.Game, nullptr);
        EXPECT_EQ(root.Game->boardId, c.boardId);
        EXPECT_EQ(root.Game->moves, 0);
        EXPECT_EQ(root.Labels.size(), c.labels);
        ASSERT_NE(root.Game->pieces, nullptr);  // the dictionary is never in the text; it stays as constructed
    }
}

TEST(Json, TextThatIsNotOneObjectFailsWithADescription) {
    // These are empty text, other top-level values, an object inside a string, an unclosed object,
    // two objects in a row and a key without a value.
    for (const char* text : {"", "[]", "42", "\"{}\"", "null", "{", R"({"a":1} {"b":2})", "{\"a\":}"}) {
        SCOPED_TRACE(text);
        const auto read = FromJson<TestRoot>(text);
        EXPECT_FALSE(read);
        EXPECT_FALSE(read.Error().empty());
    }
}

TEST(Json, ADocumentNestedDeeperThanTheLimitIsRefusedWithOneLine) {
    // Must exist before FromJson runs, so that it catches the log line counted below.
    LogCapture log;
    std::string deep;
    // Each round opens one more object, so the text is well formed but 30,000 levels deep. The
    // refusal must come from the depth limit and not from a syntax error.
    for (int i = 0; i < 30'000; ++i) deep += "{\"Game\":";
    deep += "1" + std::string(30'000, '}');
    const auto parsed = FromJson<TestRoot>(deep);
    ASSERT_FALSE(parsed);
    EXPECT_EQ(parsed.Error(), "JSON text nested deeper than 64 levels");
    EXPECT_EQ(log.Count("JSON Refused a document nested deeper than 64 levels"), 1);
}

TEST(Json, EveryFloatReadsBackBitForBit) {
    // Includes the smallest subnormal, the smallest normal and the largest float, negative zero,
    // and 2^24, where floats stop holding every integer.
    const float values[] = {83.52f, 0.1f, 1e-45f, 1.17549435e-38f, 3.40282347e38f, -0.0f, 16777216.0f, 0.333333343f, 5.0f, 7e22f};
    for (const float value : values) {
        TestScore score;
        score.elapsed = value;
        const std::string text = ToJson(score);
        SCOPED_TRACE(text);
        const auto read = FromJson<TestScore>(text);
        ASSERT_TRUE(read) << read.Error();
        // Compares bits because == treats -0.0f and 0.0f as equal and would miss a lost sign.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(read.Value()->elapsed), std::bit_cast<std::uint32_t>(value));
    }
}

TEST(Json, IndentedFormReadsBackLikeTheCompactOne) {
    const auto tree = MakeTestTree(4, 3);
    const std::string indented = ToJsonIndented(*tree);
    EXPECT_NE(indented.find("\n  \"Settings\": {\n    \"PlayMusic\": true"), std::string::npos) << indented;
    const auto read = FromJson<TestRoot>(indented);
    ASSERT_TRUE(read) << read.Error();
    EXPECT_EQ(ToJson(*read.Value()), ToJson(*tree));
}

TEST(Json, ControlCharactersAndBrokenUtf8StillGiveValidJson) {
    TestScore score;
    // Nine bytes: 'a', control character 1, a tab, 'b', the valid pair C3 A9 (é), a stray FF, and
    // E2 82, which is a three-byte sequence without its last byte.
    score.boardId = std::string("a\x01\tb\xC3\xA9\xFF\xE2\x82", 9);
    const std::string text = ToJson(score);
    EXPECT_NE(text.find(R"("a\u0001\tbé)"), std::string::npos) << text;
    const auto parsed = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << text;
    // Each of the three bad bytes FF, E2 and 82 becomes its own replacement character, EF BF BD,
    // while the valid é passes through unchanged.
    EXPECT_EQ(parsed["boardId"].get<std::string>(), "a\x01\tb\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}
