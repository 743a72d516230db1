// The generic codec of X.509 names.
#include "ASN1/CodecGuard.h"
#include "ASN1/X509Codec.h"

#include <HxCrypt/X509/Name.h>

#include <memory>

namespace X509 {

namespace {
// Converts between a flat list of name attributes and the nested form, a SEQUENCE of SETs. When
// encoding, continuesRDN decides whether an attribute joins the SET being built or starts a new
// one; when decoding, the flag passed to addAttribute records the same grouping.
constexpr const char* kFile = kCodecFile;

void ReadRDN(IName& name, BER::CDecoder& d) {
    d.beginConstructed(BER::kUniversal, BER::kTagSet);
    // The first attribute of a SET passes false and later ones true, meaning that they continue
    // the same RDN.
    for (bool first = true; d.hasMore(); first = false)
        name.addAttribute(!first)->decode(d);
    d.endConstructed(BER::kUniversal, BER::kTagSet);
}

void Flush(BER::CSequenceEncoder& seq, BER::CSetEncoder& rdn) {
    // Nothing has been collected before the first attribute or in an empty name, so no empty SET
    // is written.
    if (!rdn.impl()) return;
    BER::CEncoderRef set;
    BER::flattenEncoder(set, rdn);
    BER::addToConstructed(seq, set);
    BER::resetEncoder(rdn);
}
} // namespace

BER::CEncoderRef IName::encode() const {
    return ASN1::Guarded(kEncodeError, kFile, 296, [&] {
        BER::CSequenceEncoder seq;
        BER::newSequenceEncoder(seq);
        BER::CSetEncoder rdn;
        std::unique_ptr<HxUtil::IIterator<const ASN1::ITypeValuePair>> it(begin()), last(end());
        for (; !it->Equals(last.get()); it->Next()) {
            const ASN1::ITypeValuePair& attribute = it->Get();
            if (!continuesRDN(attribute)) Flush(seq, rdn);
            BER::addToSet(rdn, attribute.encode());
        }
        // The loop flushes only when a new group starts, so the last group is still pending here.
        Flush(seq, rdn);
        BER::CEncoderRef out;
        BER::flattenEncoder(out, seq);
        return out;
    });
}

void IName::decode(BER::CDecoder& d) {
    ASN1::Guarded(kDecodeError, kFile, 337, [&] {
        const BER::CDecoder::Record& r = d.currentRecord();
        // A bare SET is also accepted, as a name of one RDN without the outer SEQUENCE.
        if (!r.endMarker && r.tagClass == BER::kUniversal && r.constructed() &&
            r.number == BER::kTagSet) {
            ReadRDN(*this, d);
            return;
        }
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        while (d.hasMore())
            ReadRDN(*this, d);
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
    });
}

} // namespace X509
