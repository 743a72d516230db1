/*
 * Deep-copies document objects into a destination document, keeping shared and circular references
 * intact. CopyObject recurses through dictionaries, arrays and streams, while the CopyContext
 * passed along remembers which indirect source became which copy. Containers are recorded before
 * their contents are copied, so a reference back finds the unfinished copy instead of starting
 * another. CopyObjectToDocument wraps this with a context of its own, and a caller that passes its
 * own context to CopyObject has to release it with FreeCopyContext.
 */
#include "RizOre/Fields/QelObjCopy.h"

#include "CQelDoc.h"
#include "HostFrame.h"
#include "HostMemory.h"
#include "SigUtil.h"

#include <vector>

namespace {

const char* const kSource = "PKQelObjCopy";

template <class P> P Qel(unsigned n) {
    return HostEntry<P>(gQelHFT, n);
}

// A linear search over the recorded pairs; copy is left untouched when nothing matches.
bool Recorded(const CopyContext& c, const CQelObj& source, CQelObj* copy) {
    for (int32_t i = 0; i < c.count; ++i)
        if (CQelObj(c.entries[i].source).IsEqual(source)) {
            *copy = CQelObj(c.entries[i].copy);
            return true;
        }
    return false;
}

// Puts a copy of each entry of the source dictionary but skip into the target.  The entries are
// gathered first, so that no copy runs inside the host's enumeration.
template <class Recurse>
void CopyEntries(const CQelObj& source, CQelObj target, const Recurse& recurse,
                 TarvAtom skip = kTarvNullAtom) {
    std::vector<std::pair<TarvAtom, CQelObj>> entries;
    sig::EnumDict(source, [&](TarvAtom key, const CQelObj& value) {
        if (key != skip) entries.emplace_back(key, value);
        return true;
    });
    for (const auto& [key, value] : entries)
        target.DictPut(key, recurse(value));
}

} // namespace

bool RecordCopy(CopyContext& c, const CQelObj& source, const CQelObj& copy) {
    // Direct objects are not recorded, as no other object can refer to them; each place that holds
    // one gets its own copy.
    if (!source.IsIndirect()) return true;
    CQelObj known;
    if (Recorded(c, source, &known)) return false;
    int32_t count = c.count + 1;
    // Room is kept in steps of eight, with at least one free slot: count 7 wants 8, count 8
    // already wants 16. The block is resized when it is too small, or when it is at least twice
    // the wanted size, as with capacity 16 and wanted 8.
    int32_t wanted = (count / 8 + 1) * 8;
    if (c.capacity < wanted || c.capacity >= 2 * wanted) {
        auto* grown = static_cast<CopyEntry*>(
            HostRealloc(c.entries, static_cast<uint32_t>(wanted) * sizeof(CopyEntry)));
        // The context is changed only after this test, so entries, capacity and count keep their
        // old values when the allocation fails.
        if (!grown) ThrowBadAlloc();
        c.entries = grown;
        c.capacity = wanted;
    }
    c.entries[count - 1] = CopyEntry{source.Value(), copy.Value()};
    c.count = count;
    return true;
}

void FreeCopyContext(CopyContext& c) {
    HostFree(c.entries);
    // The reset puts the context back to its starting state, so no stale pointer or count remains
    // and it can serve another copy.
    c = CopyContext{};
}

CQelObj CopyObject(CopyContext& c, const CQelObj& source, TarvQelDoc destination,
                   bool keepSameDocument, CopyFilterProc filter, void* filterData, int32_t depth) {
    // Bounds the recursion, which adds one to depth for each level of nesting. Circular references
    // end at the Recorded test; this limit stops long chains of nested objects.
    if (depth > kCopyDepthLimit) ThrowHostRaise(kTarvQelErrLimit, kSource, __LINE__);
    const bool indirect = source.IsIndirect();
    if (indirect) {
        const bool same = source.GetDoc() == destination;
        if (keepSameDocument && same) return source;
        CQelObj known;
        // Looked up before the filter is asked, so an object that already has a copy keeps
        // resolving to it. The filter only sees indirect objects of the destination document
        // itself, and a true result leaves the source in place.
        if (Recorded(c, source, &known)) return known;
        if (same && filter && filter(source, filterData)) return source;
    }
    CQelDoc dest(destination);
    auto recurse = [&](const CQelObj& o) {
        return CopyObject(c, o, destination, keepSameDocument, filter, filterData, depth + 1);
    };
    CQelObj copy;
    switch (source.GetType()) {
    // The copy is made indirect just when the source is, here and in the cases below. Simple
    // values hold no references, so they are recorded once, after the switch.
    case sig::kInt:
        copy = dest.NewInteger(source.GetInt(), indirect);
        break;
    case sig::kFixed:
        copy = dest.NewFixed(source.GetFixed(), indirect);
        break;
    case sig::kBool:
        copy = dest.NewBoolean(source.GetBool(), indirect);
        break;
    case sig::kName:
        copy = dest.NewName(source.GetName(), indirect);
        break;
    case sig::kString: {
        HxUtil::CMemBlob bytes = source.GetBytes();
        copy = dest.NewString(bytes.Data(), static_cast<int32_t>(bytes.Size()), indirect, false);
        break;
    }
    case sig::kDict:
        copy = dest.NewDict(4, indirect);
        // Must come before CopyEntries. If A holds B and B refers back to A, copying B finds A's
        // copy here; recorded later, the two would recurse up to the depth limit.
        RecordCopy(c, source, copy);
        CopyEntries(source, copy, recurse);
        return copy;
    case sig::kArray: {
        const int32_t n = source.ArrayLength();
        copy = dest.NewArray(n, indirect);
        RecordCopy(c, source, copy);
        // Copied from the last element down; put in index order, so that every put appends.
        std::vector<CQelObj> elements(static_cast<size_t>(n));
        for (int32_t i = n - 1; i >= 0; --i)
            elements[static_cast<size_t>(i)] = recurse(source.ArrayGet(i));
        for (int32_t i = 0; i < n; ++i)
            copy.ArrayPut(i, elements[static_cast<size_t>(i)]);
        return copy;
    }
    case sig::kStream: {
        // The raw data stays encoded, which matches the filter entries that are later copied from
        // the source dictionary.
        CHxStm data = source.OpenStream(kTarvQelStreamRaw);
        try {
            // The raw data read to its end: the decoded length may be shorter than raw data.
            copy = CQelObj(
                HX_HOST_CALL(kSource, Qel<TarvQel::NewStreamProc>(TarvQel::kNewStream)(
                                          destination, indirect ? 1 : 0, data.Stream(), 0, 0,
                                          dest.NewDict(4, false).Value(), CQelObj().Value(), -1)));
        } catch (...) {
            data.Close();
            throw;
        }
        data.Close();
        // Recorded before its dictionary is copied, so that a reference back to the stream
        // (forms whose resources name each other) finds this copy.  Its /Length is the one the
        // host gave the data.
        RecordCopy(c, source, copy);
        CopyEntries(source.StreamDict(), copy.StreamDict(), recurse, QelAtom("Length"));
        return copy;
    }
    default:
        // Null and unhandled types give a null object and are not recorded.
        return CQelObj();
    }
    RecordCopy(c, source, copy);
    return copy;
}

// The context lasts for one call, so objects shared within source stay shared in the copy, but two
// calls that reach the same indirect object of another document copy it twice.
CQelObj CopyObjectToDocument(TarvQelDoc destination, const CQelObj& source, bool keepSameDocument) {
    CopyContext c;
    try {
        CQelObj copy = CopyObject(c, source, destination, keepSameDocument, nullptr, nullptr);
        FreeCopyContext(c);
        return copy;
    } catch (...) {
        FreeCopyContext(c);
        throw;
    }
}
