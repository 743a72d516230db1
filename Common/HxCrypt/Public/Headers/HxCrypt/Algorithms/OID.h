// Object identifiers: a value that is either a row of the built-in table of well-known
// identifiers or the contents octets of a DER OBJECT IDENTIFIER.
#pragma once
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace HxUtil {
class IConstText;
class CText;
} // namespace HxUtil

namespace HxCrypt {

// Rows of the well-known table.
constexpr uint32_t kOIDTableRows = 200;

class COID {
public:
    // No contents and no row.
    COID() = default;
    // A table row; no bytes are held until someone asks for them.
    explicit COID(uint32_t row) : index_(row), indexKnown_(true) {}
    // Contents octets, kept as given.
    explicit COID(const HxUtil::IConstMem& contents) : encoded_(contents, 64) {}
    // Dotted decimal text (see encodeDotted).
    explicit COID(const HxUtil::IConstText& dotted);
    static COID fromDotted(std::string_view dotted) { return COID(encodeDotted(dotted)); }

    COID(const COID&) = default;
    COID& operator=(const COID& other);
    void swap(COID& other);

    HxUtil::CMemBlob getEncoded() const;
    // Whether this is table row `row`; a match teaches the identifier its row.
    bool is(uint32_t row) const;
    bool empty() const;

    // Equal contents octets, whichever table row either side came from.
    bool operator==(const COID& other) const;
    // Shorter contents first, then unsigned byte order.
    bool operator<(const COID& other) const;

    // Dotted decimal; empty contents give empty text.  Malformed contents raise 0x21000003.
    std::string toDotted() const;
    HxUtil::CText toText() const;

    // Dotted decimal text to contents octets; never fails (see the algorithm in OID.cpp).
    static HxUtil::CMemBlob encodeDotted(std::string_view dotted);
    static HxUtil::CMemBlob encodeDotted(const HxUtil::IConstText& dotted);

private:
    HxUtil::CConstMem contents() const;

    mutable HxUtil::CMemBlob encoded_;
    mutable uint32_t index_ = 0;
    mutable bool indexKnown_ = false;
};

// The contents octets of a table row.
HxUtil::CConstMem OIDTableRow(uint32_t row);

COID signatureOIDToKeyOID(const COID& signature);
COID signatureOIDToDigestOID(const COID& signature);

} // namespace HxCrypt
