// The ordered name and value list that wallets and cards carry: a SEQUENCE OF
// SEQUENCE { UTF8String name, OCTET STRING value }.
#pragma once
#include <HxUtil/ConstMem.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ArcotCrypto {

class NamedAttributes {
public:
    struct Entry {
        HxUtil::CText name;
        HxUtil::CMemBlob value;
    };
    using const_iterator = std::vector<Entry>::const_iterator;

    NamedAttributes() = default;
    NamedAttributes(const NamedAttributes&) = default;
    NamedAttributes& operator=(const NamedAttributes&) = default;
    virtual ~NamedAttributes() = default;

    // tag with any of the bits 0xA0 set: the outer element is [tag & ~0xA0], constructed;
    // otherwise a universal SEQUENCE.  Every entry goes through Set.
    void Parse(const HxUtil::CMemBlob& der, uint32_t tag);
    // Always with a universal SEQUENCE outer tag, entries in stored order.
    HxUtil::CMemBlob Encode() const;
    // The first entry of that name, or end().
    const_iterator Find(const HxUtil::IConstText& name) const;
    // Replaces the value of the entry of that name, or appends one.
    void Set(const HxUtil::IConstText& name, const HxUtil::IConstMem& value);
    // True and the value of the entry of that name; value is left alone when there is none.
    bool Get(const HxUtil::IConstText& name, HxUtil::CMemBlob& value) const;
    bool HasAttributes() const { return !entries_.empty(); }

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t Count() const { return entries_.size(); }

private:
    std::vector<Entry> entries_;
};

} // namespace ArcotCrypto
