// Writes a record tree as an MS-NRBF stream, the way the standard platform's binary formatter lays
// out the same object graph:
//   header (root id 1) · one BinaryLibrary (id 2, NrbfTypeNames::Library) · the root · every
//   referenced object after the one that refers to it, breadth first · MessageEnd.
// Each own record is a ClassWithMembersAndTypes under R::ClassName, later instances ClassWithId.
// bool/int32/int64/float are Boolean/Int32/Int64/Single members, strings BinaryObjectString,
// nested records MemberReference (ObjectNull when absent). A list is the generic list class
// (_items of capacity length with a null tail, _size, _version); a dictionary is the generic
// dictionary (Version, Comparer, HashSize, KeyValuePairs of key/value pair structs).
#pragma once

#include "engine/core/Record.h"
#include "engine/serialization/NrbfTypeNames.h"
#include "engine/serialization/internal/NrbfEncoder.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace tilvo::engine {

// One instance serves one stream. An object gets its id when the reference to it is written, while
// the object itself waits in _pending, so the order of that queue fixes the order of the bytes.
// _metadata spans the whole stream and lets each class layout be described once.
class NrbfRecordWriter {
public:
    // The root and everything below it must stay alive and unchanged until this returns, because
    // the queue holds raw addresses into the tree.
    template <IsRecord R>
    static std::vector<std::uint8_t> Write(const R& root) {
        NrbfRecordWriter writer;
        return writer.WriteStream(root);
    }

    static std::int32_t ListCapacity(std::size_t count);  // what a list grown by appending has
    static std::int32_t HashSize(std::size_t count);      // bucket count of a dictionary grown by adding

private:
    using Kind = nrbf_detail::RecordKind;
    static constexpr std::int32_t RootId = 1;
    static constexpr std::int32_t LibraryId = 2;

    // An object written after the current one; a plain function pointer keeps it allocation-free.
    struct Pending {
        // The type of item is lost here; write must be a function made for exactly that type.
        // WriteComparer is the one that gets a null item.
        void (*write)(NrbfRecordWriter&, const void*, std::int32_t);
        const void* item;
        std::int32_t id;
    };

    // Callers test this before the plain IsUniquePtr branch, since a pointer to a map satisfies
    // both and would otherwise be written as an own record class.
    template <class T>
    static constexpr bool IsMapPointer() {
        if constexpr (IsUniquePtr<T>::value) {
            return IsRecordMap<typename IsUniquePtr<T>::Element>::value;
        } else {
            return false;
        }
    }

    template <IsRecord R>
    std::vector<std::uint8_t> WriteStream(const R& root) {
        _out.Kind(Kind::SerializedStreamHeader);
        _out.Int32(RootId);
        // After the root id come the header id and format version 1.0, as MS-NRBF lays down.
        _out.Int32(-1);
        _out.Int32(1);
        _out.Int32(0);
        _out.Kind(Kind::BinaryLibrary);
        _out.Int32(LibraryId);
        _out.String(NrbfTypeNames::Library);
        // The root goes out directly instead of through Reference, because the header has already
        // promised its id.
        WriteClass(root, RootId);
        while (!_pending.empty()) {
            // Copied before the pop destroys the entry. The call may queue further objects, so the
            // loop ends only when a write adds nothing and the queue has run dry.
            const Pending next = _pending.front();
            _pending.pop_front();
            next.write(*this, next.item, next.id);
        }
        _out.Kind(Kind::MessageEnd);
        return _out.Take();
    }

    std::int32_t NextId() { return _nextId++; }
    void Defer(void (*write)(NrbfRecordWriter&, const void*, std::int32_t), const void* item, std::int32_t id) {
        _pending.push_back({write, item, id});
    }
    // Turns a member function into the plain function pointer that Pending stores. T must be the
    // type whose address was queued, as nothing checks the cast from const void*.
    template <class T, void (NrbfRecordWriter::*Method)(const T&, std::int32_t)>
    static void Call(NrbfRecordWriter& writer, const void* item, std::int32_t id) {
        (writer.*Method)(*static_cast<const T*>(item), id);
    }

    // Writes ClassWithId when the metadata under `key` is known; otherwise returns false so the
    // caller writes the full class record, and remembers `id` as its metadata.
    bool ReuseMetadata(const std::string& key, std::int32_t id) {
        // try_emplace keeps an id that is already there, so later instances point at the first
        // full description: if a class was first written as object 1, its instance 7 becomes
        // ClassWithId 7, 1. After a false return the caller must write the full record under this
        // same id.
        const auto [it, added] = _metadata.try_emplace(key, id);
        if (added) return false;
        _out.Kind(Kind::ClassWithId);
        _out.Int32(id);
        _out.Int32(it->second);
        return true;
    }

    // ---- own record classes
    template <IsRecord R>
    void WriteClass(const R& record, std::int32_t id) {
        if (!ReuseMetadata(std::string(R::ClassName), id)) {
            _out.Kind(Kind::ClassWithMembersAndTypes);
            _out.Int32(id);
            _out.String(R::ClassName);
            // The count stands before the names in the record, so the fields are walked once just
            // to count them.
            std::int32_t count = 0;
            ForEachField(record, [&](std::string_view, const auto&) { ++count; });
            _out.Int32(count);
            ForEachField(record, [&](std::string_view name, const auto&) { _out.String(name); });
            // All type codes come before all additional type information, hence separate passes.
            // Members are matched by position, so every pass has to visit the fields in the same
            // order.
            ForEachField(record, [&](std::string_view, const auto& value) { MemberTypeCode(value); });
            ForEachField(record, [&](std::string_view, const auto& value) { MemberTypeInfo(value); });
            _out.Int32(LibraryId);
        }
        // Values follow both kinds of class record; a ClassWithId relies on the earlier
        // description for their order and types.
        ForEachField(record, [&](std::string_view, const auto& value) { MemberValue(value); });
    }

    template <class T>
    void MemberTypeCode(const T&) {
        // The argument only lets T be deduced. This method, MemberTypeInfo and MemberValue are one
        // table in three parts, so a new field type needs a branch in each. Only this one stops
        // the build for an unknown type.
        if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::int64_t> ||
                      std::is_same_v<T, float>) {
            _out.Byte(0);  // Primitive
        } else if constexpr (std::is_same_v<T, std::string>) {
            _out.Byte(1);  // String
        } else if constexpr (IsMapPointer<T>() || IsVector<T>::value) {
            _out.Byte(3);  // SystemClass
        } else if constexpr (IsUniquePtr<T>::value) {
            _out.Byte(4);  // Class
        } else {
            // The condition depends on T, so it fails only when this branch is really
            // instantiated.
            static_assert(sizeof(T) == 0, "field type the save format does not know");
        }
    }

    template <class T>
    void MemberTypeInfo(const T&) {
        // The numbers are the MS-NRBF primitive type codes and must agree with the width
        // MemberValue writes.
        if constexpr (std::is_same_v<T, bool>) {
            _out.Byte(1);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            _out.Byte(8);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            _out.Byte(9);
        } else if constexpr (std::is_same_v<T, float>) {
            _out.Byte(11);
        } else if constexpr (std::is_same_v<T, std::string>) {
            // no additional information
        } else if constexpr (IsMapPointer<T>()) {
            _out.String(NrbfTypeNames::Dictionary(IsUniquePtr<T>::Element::Entry::second_type::ClassName));
        } else if constexpr (std::is_same_v<T, std::vector<std::string>>) {
            // Tested before the general vector branch, which reads Element::ClassName, a name
            // std::string does not have.
            _out.String(NrbfTypeNames::StringList());
        } else if constexpr (IsVector<T>::value) {
            _out.String(NrbfTypeNames::RecordList(IsVector<T>::Element::ClassName));
        } else if constexpr (IsUniquePtr<T>::value) {
            // An own class needs its library id beside the name; the system classes above are
            // given by name alone.
            _out.String(IsUniquePtr<T>::Element::ClassName);
            _out.Int32(LibraryId);
        }
    }

    template <class T>
    void MemberValue(const T& value) {
        if constexpr (std::is_same_v<T, bool>) {
            _out.Bool(value);
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
            _out.Int32(value);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
            _out.Int64(value);
        } else if constexpr (std::is_same_v<T, float>) {
            _out.Single(value);
        } else if constexpr (std::is_same_v<T, std::string>) {
            StringRecord(value);
        } else if constexpr (IsMapPointer<T>()) {
            using Map = typename IsUniquePtr<T>::Element;
            // A null map pointer becomes ObjectNull, while an empty map becomes a dictionary
            // object with HashSize 0.
            Reference(value.get(), &Call<Map, &NrbfRecordWriter::WriteDictionary<typename Map::Entry::second_type>>);
        } else if constexpr (IsUniquePtr<T>::value) {
            using Element = typename IsUniquePtr<T>::Element;
            Reference(value.get(), &Call<Element, &NrbfRecordWriter::WriteClass<Element>>);
        } else if constexpr (IsVector<T>::value) {
            // A vector member has an address even when it is empty, so it is never written as
            // ObjectNull: an empty one becomes a list object with an array of length 0.
            Reference(&value, &Call<T, &NrbfRecordWriter::WriteList<typename IsVector<T>::Element>>);
        }
    }

    // The string stands where the member stands and is not queued, yet it draws its id from the
    // common counter. Equal texts are not merged; each occurrence gets its own record.
    void StringRecord(std::string_view text) {
        _out.Kind(Kind::BinaryObjectString);
        _out.Int32(NextId());
        _out.String(text);
    }

    void Reference(const void* item, void (*write)(NrbfRecordWriter&, const void*, std::int32_t)) {
        if (item == nullptr) {
            _out.Kind(Kind::ObjectNull);
            return;
        }
        // The id is taken now and the object is written under it later, so the reference points
        // forward in the stream. The null case above uses up no id.
        const std::int32_t id = NextId();
        _out.Kind(Kind::MemberReference);
        _out.Int32(id);
        Defer(write, item, id);
    }

    // ---- lists
    template <class E>
    void WriteList(const std::vector<E>& list, std::int32_t id) {
        constexpr bool strings = std::is_same_v<E, std::string>;
        std::string name;
        if constexpr (strings) {
            name = NrbfTypeNames::StringList();
        } else {
            name = NrbfTypeNames::RecordList(E::ClassName);
        }
        if (!ReuseMetadata(name, id)) {
            _out.Kind(Kind::SystemClassWithMembersAndTypes);
            _out.Int32(id);
            _out.String(name);
            _out.Int32(3);
            _out.String("_items");
            _out.String("_size");
            _out.String("_version");
            // Codes for the three members, then their additional information in the same order. A
            // string array has none, so that case goes straight to the two Int32 codes.
            _out.Byte(strings ? 6 : 4);  // StringArray or Class (an array of an own class)
            _out.Byte(0);
            _out.Byte(0);
            if constexpr (!strings) {
                _out.String(std::string(E::ClassName) + "[]");
                _out.Int32(LibraryId);
            }
            _out.Byte(8);
            _out.Byte(8);
        }
        // The backing array is an object of its own: only its id is written here, and
        // WriteListItems fills it in when its turn comes.
        const std::int32_t itemsId = NextId();
        _out.Kind(Kind::MemberReference);
        _out.Int32(itemsId);
        _out.Int32(static_cast<std::int32_t>(list.size()));
        _out.Int32(static_cast<std::int32_t>(list.size()));  // one change per appended item
        Defer(&Call<std::vector<E>, &NrbfRecordWriter::WriteListItems<E>>, &list, itemsId);
    }

    template <class E>
    void WriteListItems(const std::vector<E>& list, std::int32_t id) {
        const std::int32_t capacity = ListCapacity(list.size());
        if constexpr (std::is_same_v<E, std::string>) {
            _out.Kind(Kind::ArraySingleString);
            _out.Int32(id);
            _out.Int32(capacity);
            for (const auto& text : list) StringRecord(text);
        } else {
            _out.Kind(Kind::BinaryArray);
            _out.Int32(id);
            _out.Byte(0);  // single-dimensional
            _out.Int32(1);
            _out.Int32(capacity);
            _out.Byte(4);  // Class
            _out.String(E::ClassName);
            _out.Int32(LibraryId);
            // Record elements are written as references, and the records themselves are queued in
            // list order. Strings above sit inside the array.
            for (const auto& item : list) Reference(&item, &Call<E, &NrbfRecordWriter::WriteClass<E>>);
        }
        // The array announces its capacity, so the unused slots must be filled: 5 items in 8 slots
        // leave a run of 3 nulls. An empty list has capacity 0 and adds nothing.
        _out.Nulls(capacity - static_cast<std::int32_t>(list.size()));
    }

    // ---- dictionaries
    template <IsRecord V>
    void WriteDictionary(const RecordMap<V>& map, std::int32_t id) {
        const std::int32_t hashSize = HashSize(map.Size());
        // The suffix on the metadata key below keeps the two layouts apart. Under a shared key, a
        // dictionary with entries could refer to a three-member description and its fourth value
        // would be misread.
        const bool pairs = hashSize > 0;
        std::string name = NrbfTypeNames::Dictionary(V::ClassName);
        // A never-allocated table has no KeyValuePairs member, hence other metadata.
        if (!ReuseMetadata(pairs ? name : name + "\n3", id)) {
            _out.Kind(Kind::SystemClassWithMembersAndTypes);
            _out.Int32(id);
            _out.String(name);
            _out.Int32(pairs ? 4 : 3);
            _out.String("Version");
            _out.String("Comparer");
            _out.String("HashSize");
            if (pairs) _out.String("KeyValuePairs");
            // Type codes first, then the additional information, both in the order of the member
            // names.
            _out.Byte(0);
            _out.Byte(3);
            _out.Byte(0);
            if (pairs) _out.Byte(3);
            _out.Byte(8);
            _out.String(NrbfTypeNames::StringComparer());
            _out.Byte(8);
            if (pairs) _out.String(NrbfTypeNames::KeyValuePair(V::ClassName) + "[]");
        }
        _out.Int32(static_cast<std::int32_t>(map.Size()));  // one change per added entry
        // The first dictionary creates the comparer and later ones refer to the same id. Zero can
        // mean "none yet" because NextId starts at 3.
        if (_comparerId == 0) {
            _comparerId = NextId();
            Defer(&WriteComparer, nullptr, _comparerId);
        }
        _out.Kind(Kind::MemberReference);
        _out.Int32(_comparerId);
        _out.Int32(hashSize);
        if (pairs) {
            const std::int32_t pairsId = NextId();
            _out.Kind(Kind::MemberReference);
            _out.Int32(pairsId);
            Defer(&Call<RecordMap<V>, &NrbfRecordWriter::WritePairs<V>>, &map, pairsId);
        }
    }

    static void WriteComparer(NrbfRecordWriter& writer, const void*, std::int32_t id);

    template <IsRecord V>
    void WritePairs(const RecordMap<V>& map, std::int32_t id) {
        const std::string pairName = NrbfTypeNames::KeyValuePair(V::ClassName);
        _out.Kind(Kind::BinaryArray);
        _out.Int32(id);
        _out.Byte(0);
        _out.Int32(1);
        // The array has one slot per entry, not per bucket: 10 entries give 10 pairs although
        // HashSize is 17.
        _out.Int32(static_cast<std::int32_t>(map.Size()));
        _out.Byte(3);  // SystemClass
        _out.String(pairName);
        for (const auto& [key, value] : map) {
            // Pairs are value types, written inline; like the platform, they get negative ids.
            const std::int32_t pairId = -NextId();
            // The first pair of a type carries the description, and later pairs name its negative
            // id as their metadata.
            if (!ReuseMetadata(pairName, pairId)) {
                _out.Kind(Kind::SystemClassWithMembersAndTypes);
                _out.Int32(pairId);
                _out.String(pairName);
                _out.Int32(2);
                _out.String("key");
                _out.String("value");
                _out.Byte(1);
                _out.Byte(4);
                _out.String(V::ClassName);
                _out.Int32(LibraryId);
            }
            StringRecord(key);
            // Only the key is stored inside the pair; the record is a reference and follows
            // through the queue.
            Reference(&value, &Call<V, &NrbfRecordWriter::WriteClass<V>>);
        }
    }

    nrbf_detail::NrbfEncoder _out;
    // Objects, strings and pairs share this counter, which starts after the two fixed ids, so no
    // number is used twice.
    std::int32_t _nextId = LibraryId + 1;
    std::int32_t _comparerId = 0;
    // From type name, with a suffix for empty dictionaries, to the id of the first instance
    // written.
    std::unordered_map<std::string, std::int32_t> _metadata;
    // Taking from the front and adding at the back gives the breadth-first order. The entries
    // borrow their items and own nothing.
    std::deque<Pending> _pending;
};

}  // namespace tilvo::engine
