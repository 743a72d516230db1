// SemanticsInformation values.
#include <HxCrypt/Extensions/CertQcSemantics.h>

namespace HxCrypt {

// The has flags decide what is written, not the contents of the fields, so a field filled in
// without its flag is left out.
BER::CEncoderRef CSemanticsInfo::encode() const {
    return BER::newFlatSequence(
        {hasSemanticsIdentifier ? BER::newOIDEncoder(semanticsIdentifier) : BER::newEncoderRef(),
         hasNameRegistrationAuthorities ? nameRegistrationAuthorities.encode()
                                        : BER::newEncoderRef()});
}

// Both fields are optional and are told apart by tag number. They are read into locals first, so
// an exception leaves the object as it was.
void CSemanticsInfo::decode(const HxUtil::IConstMem& der) {
    bool hasId = false, hasNames = false;
    COID id;
    CGeneralNames names;
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    if (d.hasMore() && d.currentRecord().number == BER::kTagOID) {
        id = d.readOID();
        hasId = true;
    }
    if (d.hasMore() && d.currentRecord().number == BER::kTagSequence) {
        names.decode(d.readEncoded());
        hasNames = true;
    }
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    // A fresh value: fields the new DER lacks do not survive from the old one.
    hasSemanticsIdentifier = hasId;
    semanticsIdentifier = id;
    hasNameRegistrationAuthorities = hasNames;
    nameRegistrationAuthorities.clear();
    // The names read above belong to a local list that ends with this call, so each is copied into
    // a new object for the member list.
    for (const CGeneralName* name : names)
        nameRegistrationAuthorities.push_back(new CGeneralName(*name));
}

} // namespace HxCrypt
