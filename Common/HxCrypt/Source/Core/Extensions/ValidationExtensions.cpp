// Signature-validation extension codecs.
#include "ExtensionReader.h"

#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/ValidationExtensions.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {

using namespace reader;

BER::CEncoderRef CValidityModel::encode() const {
    return BER::newFlatSequence({BER::newOIDEncoder(id_)});
}

void CValidityModel::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    BeginSequence(d);
    id_ = d.readOID();
    // An optional element after the identifier is read past and not kept, so encode writes the
    // identifier alone.
    if (d.hasMore()) d.readEncoded();
    EndSequence(d);
}

// Compares identifiers only. A model that is neither chain nor shell answers false to both
// questions.
bool CValidityModel::isChainModel() const {
    return id_ == COID(OIDRow::kChainValidityModel);
}
bool CValidityModel::isShellModel() const {
    return id_ == COID(OIDRow::kShellValidityModel);
}

BER::CEncoderRef CTimeStamp::encode() const {
    return BER::newFlatSequence({BER::newIntegerEncoder(version_), location_.encode(),
                                 BER::newBooleanEncoder(requiresAuth_)});
}

// The fields are assigned as they are read, in the order encode writes them.
void CTimeStamp::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    BeginSequence(d);
    version_ = ReadInt32(d);
    location_ = CGeneralName(d.readEncoded());
    // A missing flag reads as false and also clears a true left by an earlier decode.
    requiresAuth_ = d.hasMore() ? d.readBoolean() : false;
    EndSequence(d);
}

void CArchiveRevInfo::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    BeginSequence(d);
    const int32_t version = ReadInt32(d);
    EndSequence(d);
    // Stored only after the sequence has been closed, so a decode that throws leaves the old
    // version.
    version_ = version;
}

} // namespace HxCrypt
