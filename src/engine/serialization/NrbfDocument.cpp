/*
 * Looks things up in a parsed graph: an id goes through the _index hash map to a position in
 * _objects, and a member name goes through the class's name list to the slot of the same number in
 * the object's values.
 */
#include "engine/serialization/NrbfDocument.h"

namespace tilvo::engine {

int NrbfClass::MemberIndex(std::string_view member) const {
    for (std::size_t i = 0; i < memberNames.size(); ++i) {
        if (memberNames[i] == member) return static_cast<int>(i);
    }
    return -1;
}

const NrbfObject* NrbfDocument::Find(std::int32_t id) const {
    const auto it = _index.find(id);
    return it == _index.end() ? nullptr : &_objects[it->second];
}

const NrbfObject* NrbfDocument::Resolve(const NrbfValue& value) const {
    return value.IsReference() ? Find(value.reference) : nullptr;
}

const NrbfValue* NrbfDocument::Member(const NrbfObject& object, std::string_view name) const {
    if (object.kind != NrbfObject::Kind::Class) return nullptr;
    const int index = ClassOf(object).MemberIndex(name);
    // The slot number comes from the class, so it is checked against this object's own values.
    if (index < 0 || static_cast<std::size_t>(index) >= object.values.size()) return nullptr;
    return &object.values[static_cast<std::size_t>(index)];
}

}  // namespace tilvo::engine
