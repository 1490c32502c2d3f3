// Streams written by the standard platform, with what an independent decoder reads from each.
#include "engine/serialization/NrbfJson.h"
#include "engine/serialization/NrbfReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace tilvo::engine;

namespace {

// Reads recorded binary streams from the test data directory, parses them with NrbfReader and
// checks the result at two levels. One test turns each parsed document into JSON and compares it
// with the matching .expected.json file; the other looks at parsed objects directly, for array
// shape, bounds and item type. Both get their bytes through one helper, which returns an empty
// vector when a file can't be opened, so a wrong data path shows up as empty input, not as an
// exception.
std::vector<std::uint8_t> ReadData(const std::string& name) {
    std::ifstream file(std::string(TILVO_TEST_DATA_DIR) + "/nrbf/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(NrbfVectors, EveryReferenceStreamParsesToWhatAnIndependentDecoderReads) {
    struct Vector {
        const char* name;
        std::size_t streamEnd;  // bytes after MessageEnd are leftovers of the writing program
    };
    const Vector vectors[] = {{"binary_arrays", 704}, {"empty_string", 158}, {"game_data", 2194},
                              {"primitive_arrays", 889}, {"primitives", 352},  {"string_array", 90}};
    for (const auto& vector : vectors) {
        SCOPED_TRACE(vector.name);
        const auto bytes = ReadData(std::string(vector.name) + ".dat");
        // ASSERT leaves the whole test, so the vectors after a missing file are not tried.
        ASSERT_FALSE(bytes.empty());
        const auto document = NrbfReader::Parse(bytes);
        ASSERT_TRUE(document) << document.Error();
        EXPECT_EQ(document.Value().StreamLength(), vector.streamEnd);
        const auto expectedBytes = ReadData(std::string(vector.name) + ".expected.json");
        const auto expected = nlohmann::json::parse(expectedBytes.begin(), expectedBytes.end());
        const nlohmann::json actual = NrbfJson::FromDocument(document.Value());
        EXPECT_EQ(actual, expected) << actual.dump(1);
    }
}

TEST(NrbfVectors, ArrayShapesAndValueTypesKeepTheirLayout) {
    const auto bytes = ReadData("binary_arrays.dat");
    const auto document = NrbfReader::Parse(bytes);
    ASSERT_TRUE(document) << document.Error();
    const NrbfDocument& doc = document.Value();
    const NrbfObject* rectOffset = doc.Resolve(*doc.Member(*doc.Root(), "rectOffset"));
    ASSERT_NE(rectOffset, nullptr);
    EXPECT_EQ(rectOffset->shape, NrbfArrayShape::RectangularOffset);
    // Two dimensions of five items, each starting at index 1, so valid indexes run from 1 to 5 in
    // both.
    EXPECT_EQ(rectOffset->lengths, (std::vector<std::int32_t>{5, 5}));
    EXPECT_EQ(rectOffset->lowerBounds, (std::vector<std::int32_t>{1, 1}));
    const NrbfObject* jagged = doc.Resolve(*doc.Member(*doc.Root(), "jagged"));
    ASSERT_NE(jagged, nullptr);
    // The items of a jagged array are arrays themselves: binaryType describes the item, primitive
    // the elements inside it.
    EXPECT_EQ(jagged->itemType.binaryType, NrbfBinaryType::PrimitiveArray);
    EXPECT_EQ(jagged->itemType.primitive, NrbfPrimitive::Int32);
}
