// libFuzzer target for the MS-NRBF reader: the generic record layer, the JSON view of a document
// and the typed mapping onto save-shaped records. Whatever a stream reads back as must write and
// read again to the same tree.
#include "TestRecords.h"

#include "engine/serialization/Json.h"
#include "engine/serialization/NrbfJson.h"
#include "engine/serialization/NrbfReader.h"
#include "engine/serialization/NrbfRecordReader.h"
#include "engine/serialization/NrbfRecordWriter.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace tilvo::engine;

namespace {

template <IsRecord R>
void ReadAndRewrite(const NrbfDocument& document) {
    const auto read = NrbfRecordReader(document).ReadRoot<R>();
    if (!read) return;
    const auto again = NrbfRecordReader::Read<R>(NrbfRecordWriter::Write(*read.Value()));
    if (!again || ToJson(*again.Value()) != ToJson(*read.Value())) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    NrbfLimits limits;
    limits.maxItems = 1u << 16;  // keeps each run small; the limit logic is the same
    const auto document = NrbfReader::Parse(std::span(data, size), limits);
    if (!document) return 0;
    (void)NrbfJson::FromDocument(document.Value()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    ReadAndRewrite<tilvo::test::TestRoot>(document.Value());
    ReadAndRewrite<tilvo::test::TestGame>(document.Value());
    return 0;
}
