// Named attributes: read from and written to their DER list.
#include "ArcotCrypto/NamedAttributes.h"

#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>

namespace ArcotCrypto {

// Adds the attributes of the list to those already held. A tag with a bit of 0xA0 set selects a
// context tag, so 0xA1 means number 1, while 0 means a plain SEQUENCE.
void NamedAttributes::Parse(const HxUtil::CMemBlob& der, uint32_t tag) {
    BER::CDecoder d(der);
    const bool tagged = (tag & 0xA0) != 0;
    const uint32_t tagClass = tagged ? BER::kContext : BER::kUniversal;
    const uint32_t number = tagged ? (tag & ~0xA0u) : BER::kTagSequence;
    d.beginConstructed(tagClass, number);
    while (d.hasMore()) {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        HxUtil::CText name = d.readString();
        HxUtil::CMemBlob value = d.readOctetString();
        // Going through Set means that a name occurring twice keeps its last value.
        Set(name, value);
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    }
    d.endConstructed(tagClass, number);
}

// Writes the entries in their stored order as a plain SEQUENCE, whatever tag they were read under.
// Without entries the SEQUENCE is empty.
HxUtil::CMemBlob NamedAttributes::Encode() const {
    BER::CSequenceEncoder outer;
    BER::newSequenceEncoder(outer);
    for (const Entry& e : entries_)
        BER::addToConstructed(outer, BER::newFlatSequence(
                                         {BER::newTextEncoder(e.name, BER::kTagUTF8String),
                                          BER::newOctetStringEncoder(e.value)}));
    BER::CEncoderRef flat;
    BER::flattenEncoder(flat, outer);
    return BER::encodeToBlob(flat);
}

// Searches from the front and returns the end iterator when no name is equal under EqualText.
NamedAttributes::const_iterator NamedAttributes::Find(const HxUtil::IConstText& name) const {
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (HxUtil::EqualText(it->name, name)) return it;
    return entries_.end();
}

// Leaves value untouched when the name is missing.
bool NamedAttributes::Get(const HxUtil::IConstText& name, HxUtil::CMemBlob& value) const {
    auto it = Find(name);
    if (it == end()) return false;
    value = it->value;
    return true;
}

// Replaces the value in place, so the entry keeps its position in the encoding; a new name goes to
// the end.
void NamedAttributes::Set(const HxUtil::IConstText& name, const HxUtil::IConstMem& value) {
    for (Entry& e : entries_)
        if (HxUtil::EqualText(e.name, name)) {
            e.value = HxUtil::CMemBlob(value);
            return;
        }
    entries_.push_back({HxUtil::CText(name), HxUtil::CMemBlob(value)});
}

} // namespace ArcotCrypto
