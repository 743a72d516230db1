// The node kinds of the DER encoder tree.
#pragma once
#include <HxCrypt/BER/Encoder.h>

#include <set>
#include <vector>

namespace BER {

// A node over finished contents octets: every primitive leaf, and any element whose
// contents are already encoded.
class CUniversalEncoder : public CTLV {
public:
    CUniversalEncoder(CType tag, const HxUtil::IConstMem& contents);
    void writeContents(HxUtil::CMemBlob& out) const override;

private:
    HxUtil::CMemBlob contents_;
};

class CSequenceEncoderImpl : public CTLV {
public:
    CSequenceEncoderImpl() : CTLV(CType(kUniversal, kConstructed, kTagSequence), 0) {}
    void add(const CEncoderRef& child);
    void writeContents(HxUtil::CMemBlob& out) const override;

private:
    std::vector<CEncoderRef> children_;
};

class CSetEncoderImpl : public CTLV {
public:
    CSetEncoderImpl() : CTLV(CType(kUniversal, kConstructed, kTagSet), 0) {}
    void add(const CEncoderRef& child);
    void writeContents(HxUtil::CMemBlob& out) const override;

private:
    // Unsigned octet-by-octet order; a prefix sorts before the longer encoding.
    struct Less {
        bool operator()(const HxUtil::CMemBlob& a, const HxUtil::CMemBlob& b) const;
    };
    std::set<HxUtil::CMemBlob, Less> children_;
};

// [class number] around a child: the whole child (explicit) or only its contents (implicit).
class CTagger : public CTLV {
public:
    CTagger(const CEncoderRef& child, uint32_t number, uint32_t tagClass, bool isExplicit);
    void writeContents(HxUtil::CMemBlob& out) const override;

private:
    CEncoderRef child_;
    bool explicit_;
};

// An OCTET STRING whose contents are the DER of the child.
class CLazyOctetStringEncoder : public CTLV {
public:
    explicit CLazyOctetStringEncoder(const CEncoderRef& child);
    void writeContents(HxUtil::CMemBlob& out) const override;

private:
    CEncoderRef child_;
};

// Adds b to a without wrapping; a contents length past 32 bits cannot be written.
uint32_t AddLength(uint32_t a, uint32_t b);

} // namespace BER
