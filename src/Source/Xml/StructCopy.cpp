/*
 * Copies single texts, single certificates and arrays of both from a parsed map into a map being
 * built, under the same key. A key missing from the source leaves the target untouched.
 */
#include "StructCopy.h"

namespace {

// An array that is present but has no elements is still put into the target, as an empty sequence.
template <class T>
void CopyArray(const std::string& key, StructureParser::IMap& source,
               StructureBuilder::Builder& builder, StructureBuilder::Map& target) {
    if (!source.Has(key)) return;
    StructureParser::CSequence in = GetStructureSequence(key, source);
    StructureBuilder::Sequence* out = builder.NewSequence();
    try {
        HxUtil::CIterator<T> it(new StructureParser::InputIteratorImpl<T>(in));
        // An iterator made without a sequence serves as the end mark.
        const HxUtil::CIterator<T> end(new StructureParser::InputIteratorImpl<T>());
        StructureBuilder::OutputIteratorImpl<T> sink(out);
        for (; !(it == end); ++it)
            sink.Put(*it);
    } catch (...) {
        delete out;
        throw;
    }
    // Outside the try because the target takes over out here; the handler would otherwise delete
    // it a second time.
    target.PutConstructed(key, out);
}

} // namespace

void CopyStructureText(const std::string& key, StructureParser::IMap& source,
                       StructureBuilder::Map& target) {
    if (!source.Has(key)) return;
    CHxText text;
    source.GetText(key, text);
    target.PutText(key, text);
}

// The buffer belongs to the caller and keeps the certificate read last; it is not touched when the
// key is missing.
void CopyStructureCert(HxCrypt::CCert& buffer, const std::string& key,
                       StructureParser::IMap& source, StructureBuilder::Map& target) {
    if (!source.Has(key)) return;
    source.GetCert(key, buffer);
    target.PutCert(key, buffer);
}

void CopyStructureTextArray(const std::string& key, StructureParser::IMap& source,
                            StructureBuilder::Builder& builder, StructureBuilder::Map& target) {
    CopyArray<CHxText>(key, source, builder, target);
}

void CopyStructureCertArray(const std::string& key, StructureParser::IMap& source,
                            StructureBuilder::Builder& builder, StructureBuilder::Map& target) {
    CopyArray<HxCrypt::CCert>(key, source, builder, target);
}

StructureParser::CSequence GetStructureSequence(const std::string& key,
                                                StructureParser::IMap& source) {
    StructureParser::CSequence sequence;
    source.GetSequence(key, sequence);
    return sequence;
}
