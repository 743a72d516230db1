// ISIS-MTT admission readers.
#include "ExtensionReader.h"

#include <HxCrypt/Extensions/ISISMTTAdmissions.h>

namespace HxCrypt {

using namespace reader;

namespace {
// The complete element inside [number] EXPLICIT.
HxUtil::CMemBlob Explicit(BER::CDecoder& d, uint32_t number) {
    // The wrapper is opened and closed around one element, whose own tag stays in the result; the
    // blob can thus go straight to a type's DER constructor.
    d.beginConstructed(BER::kContext, number);
    HxUtil::CMemBlob inner = d.readEncoded();
    d.endConstructed(BER::kContext, number);
    return inner;
}

} // namespace

void CNamingAuthority::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    BeginSequence(d);
    // The OID and the URL are optional and recognised by their tags, so they have to be tried in
    // this order.
    if (At(d, BER::kUniversal, BER::kPrimitive, BER::kTagOID)) id_ = d.readOID();
    if (At(d, BER::kUniversal, BER::kPrimitive, BER::kTagIA5String)) url_ = d.readString();
    // Whatever element is left is taken as the text, without a tag test here.
    if (d.hasMore()) text_.decode(d.readEncoded());
    EndSequence(d);
}

void CProfessionInfo::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    BeginSequence(d);
    if (At(d, BER::kContext, BER::kConstructed, 0)) naming_.emplace(Explicit(d, 0));
    // The profession items are mandatory, hence no test before the read. Taking them first also
    // keeps their tag from being mistaken for the optional OID sequence that follows.
    items_.decode(d.readEncoded());
    if (At(d, BER::kUniversal, BER::kConstructed, BER::kTagSequence)) oids_.decode(d.readEncoded());
    if (At(d, BER::kUniversal, BER::kPrimitive, BER::kTagPrintableString))
        registration_ = d.readString();
    // Last field, so the presence of another element is enough to select it.
    if (d.hasMore()) additional_ = d.readOctetString();
    EndSequence(d);
}

void CAdmissions::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    BeginSequence(d);
    if (At(d, BER::kContext, BER::kConstructed, 0)) authority_.emplace(Explicit(d, 0));
    if (At(d, BER::kContext, BER::kConstructed, 1)) naming_.emplace(Explicit(d, 1));
    // Mandatory, and read once the two optional tagged fields are out of the way.
    infos_.decode(d.readEncoded());
    EndSequence(d);
}

void CAdmissionExtension::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    BeginSequence(d);
    // The authority is optional. A universal SEQUENCE here is already the list of admissions; an
    // element with another tag must be the authority standing before it.
    if (!At(d, BER::kUniversal, BER::kConstructed, BER::kTagSequence))
        authority_.emplace(d.readEncoded());
    contents_.decode(d.readEncoded());
    EndSequence(d);
}

} // namespace HxCrypt
