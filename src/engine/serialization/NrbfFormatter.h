// The MS-NRBF writer and reader as one object with its settings (the reader's limits): what the
// save chain writes a tree with and reads one back with. Default settings are the save files'.
#pragma once

#include "engine/core/Record.h"
#include "engine/serialization/NrbfDocument.h"
#include "engine/serialization/NrbfReader.h"
#include "engine/serialization/NrbfRecordReader.h"
#include "engine/serialization/NrbfRecordWriter.h"
#include "engine/serialization/Outcome.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tilvo::engine {

class NrbfFormatter {
public:
    NrbfFormatter() = default;
    explicit NrbfFormatter(const NrbfLimits& limits) : _limits(limits) {}

    template <IsRecord R>
    std::vector<std::uint8_t> Serialize(const R& root) const {
        return NrbfRecordWriter::Write(root);
    }

    Outcome<NrbfDocument> Parse(std::span<const std::uint8_t> bytes) const { return NrbfReader::Parse(bytes, _limits); }

    // The root record of a parsed stream; AbsentRootFields() then names the root's fields the
    // stream lacked or held as null.
    template <IsRecord R>
    Outcome<std::unique_ptr<R>> ReadRoot(const NrbfDocument& document) {
        NrbfRecordReader reader(document);
        auto record = reader.ReadRoot<R>();
        _absentRootFields = reader.AbsentRootFields();
        return record;
    }

    const std::vector<std::string>& AbsentRootFields() const { return _absentRootFields; }
    const NrbfLimits& Limits() const { return _limits; }

private:
    NrbfLimits _limits{};
    std::vector<std::string> _absentRootFields;
};

}  // namespace tilvo::engine
