// Documents nested deeper than the game walks, or holding more values than a frame can parse, are
// refused before they are parsed, and the log's view of outside text is masked, escaped and short,
// whatever the text is.
#include "engine/core/Credentials.h"
#include "engine/core/JsonDepth.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>

using namespace tilvo::engine;

namespace {
std::string Nested(int depth, const std::string& inner = "1") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += i % 2 ? "[" : "{\"a\":";
    text += inner;
    for (int i = depth - 1; i >= 0; --i) text += i % 2 ? "]" : "}";
    return text;
}
}  // namespace

// The bound itself: a document of 64 levels is read to its innermost value, one of 65 is
// refused with its line and never parsed, by the measure and by the reader alike.
TEST(JsonDepth, SixtyFourLevelsAreReadAndSixtyFiveRefused) {
    ASSERT_EQ(MaxJsonDepth, 64);
    EXPECT_TRUE(JsonDepthWithin(Nested(64)));
    EXPECT_FALSE(JsonDepthWithin(Nested(65)));
    EXPECT_EQ(JsonRefusal(Nested(64)), "");
    EXPECT_EQ(JsonRefusal(Nested(65)), "nested deeper than 64 levels");
    LogCapture log;
    nlohmann::json doc = ParseJsonDocument(Nested(64));
    ASSERT_FALSE(doc.is_discarded());
    const nlohmann::json* at = &doc;
    for (int level = 0; level < 64; ++level) at = level % 2 ? &(*at)[0] : &(*at)["a"];
    EXPECT_EQ(*at, 1);
    EXPECT_EQ(log.Count("JSON Refused a document nested deeper than 64 levels"), 0);
    EXPECT_TRUE(ParseJsonDocument(Nested(65)).is_discarded());
    EXPECT_EQ(log.Count("JSON Refused a document nested deeper than 64 levels"), 1);
}

TEST(JsonDepth, CountsArraysAndObjectsButNotWhatStringsHold) {
    struct Case {
        std::string text;
        bool within;
    };
    const Case cases[] = {
        {Nested(30'000), false},
        {"{\"a\":\"" + std::string(200, '[') + "\"}", true},          // brackets inside a string
        {"{\"a\":\"\\\"" + std::string(200, '{') + "\"}", true},      // after an escaped quote: still inside
        {std::string(MaxJsonDepth + 1, '['), false},                  // not JSON at all, still measured
        {"]]]]" + Nested(MaxJsonDepth), true},                        // stray closers do not buy depth
    };
    for (const Case& c : cases) EXPECT_EQ(JsonDepthWithin(c.text), c.within) << c.text.substr(0, 80);
}

TEST(JsonDepth, ADeepDocumentIsRefusedWithOneLineAndMaskingItNeverRecurses) {
    LogCapture log;
    EXPECT_TRUE(ParseJsonDocument(Nested(30'000)).is_discarded());
    EXPECT_EQ(log.Count("JSON Refused a document nested deeper than 64 levels"), 1);
    EXPECT_TRUE(ParseJsonDocument(Nested(10))["a"].is_array());

    // A sign-up reply 30,000 deep: what the log gets of it is the mask, and nothing crashes.
    EXPECT_EQ(MaskCredentials("{\"password\":\"p\",\"x\":" + Nested(30'000) + "}"), CredentialMask);
    // A save text inside a string counts with the document around it.
    const std::string save = R"({"User":{"Password":"hunter2"}})";
    std::string quoted;
    for (const char c : save) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    EXPECT_EQ(MaskCredentials("{\"saveData\":\"" + quoted + "\"}"), R"({"saveData":"{\"User\":{\"Password\":\"********\"}}"})");
    const std::string deep = MaskCredentials(Nested(MaxJsonDepth - 1, "\"" + quoted + "\""));
    EXPECT_EQ(deep.find("hunter2"), std::string::npos) << "too deep to look inside: masked whole";
}

TEST(JsonDepth, ADocumentOfMoreValuesThanAFrameCanParseIsRefusedUnparsed) {
    // A list of `count` values, each `value`.
    const auto list = [](std::size_t count, const std::string& value) {
        std::string text = "{\"scores\":[";
        for (std::size_t i = 0; i < count; ++i) text += (i ? "," : "") + value;
        return text + "]}";
    };
    struct Case {
        const char* name;
        std::string text;
        std::string refusal;
    };
    const Case cases[] = {
        {"as many values as may be", list(MaxJsonValues - 2, "0"), ""},  // the list and the object count too
        {"one more", list(MaxJsonValues - 1, "0"), "of more than 16384 values"},
        {"a megabyte of empty records", list(340'000, "{}"), "of more than 16384 values"},
        {"commas inside strings", "{\"a\":\"" + std::string(100'000, ',') + "\"}", ""},
        {"deep before large", Nested(MaxJsonDepth + 1), "nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JsonRefusal(c.text), c.refusal);
        LogCapture log;
        EXPECT_EQ(ParseJsonDocument(c.text).is_discarded(), !c.refusal.empty());
        if (!c.refusal.empty()) {
            EXPECT_TRUE(log.Contains(LogLevel::Warning, "JSON Refused a document " + c.refusal));
        }
    }
}

TEST(JsonDepth, ALoggedReplyIsMaskedEscapedAndCapped) {
    EXPECT_EQ(ReplyForLog(R"({"error":0,"message":"","code":""})"), R"({"error":0,"message":"","code":""})");
    EXPECT_EQ(ReplyForLog("ok\r\n\x1b[31mred\x7f"), "ok\\x0d\\x0a\\x1b[31mred\\x7f");
    EXPECT_EQ(ReplyForLog(R"({"token":"abc"})"), R"({"token":"********"})");
    const std::string huge(100'000, 'x');
    EXPECT_EQ(ReplyForLog(huge), std::string(MaxLoggedReplyBytes, 'x') + "... (100000 bytes)");
    // A large JSON reply is not walked for its credentials: the mask stands for all of it.
    const std::string large = R"({"token":"abc","pad":")" + std::string(MaxMaskedReplyBytes, 'p') + R"("})";
    EXPECT_EQ(ReplyForLog(large), std::string(CredentialMask) + "... (" + std::to_string(large.size()) + " bytes)");
}
