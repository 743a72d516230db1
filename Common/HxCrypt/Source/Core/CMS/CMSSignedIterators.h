// Iterators over the owned lists of a SignedData and of a countersignature attribute: DER
// elements seen as their bytes, signer-info entries seen as their signer infos.
#pragma once
#include <HxCrypt/CMS/CMSSignedData.h>

namespace HxCrypt::cmsiter {

using Position = HxUtil::CPtrList<CAnything>::iterator;
using Bag = CCollectionOf<CAnything, ASN1::IAnything>;
using Signers = CCollectionOf<CMSSignerEntry, PKCS7::ISignerInfo>;

// A signer-info entry of a list, as its signer info.
struct EntryInfo {
    template <class U, class It> static U& Get(const It& it) {
        return static_cast<CMSSignerEntry*>(*it)->info();
    }
};

// U is HxUtil::CMemBlob or const HxUtil::CMemBlob.
template <class U> HxUtil::CIterator<U> BlobAt(Position at) {
    return HxUtil::CIterator<U>(new HxUtil::CSTLIterator<U, Position, ElementAs<CAnything>>(at));
}

// U is CMSSignerInfo or const CMSSignerInfo.
template <class U> HxUtil::CIterator<U> SignerAt(Position at) {
    return HxUtil::CIterator<U>(new HxUtil::CSTLIterator<U, Position, EntryInfo>(at));
}

// The first signer info of the list named by the identifier, or the list's end.
template <class U> HxUtil::CIterator<U> FindSigner(Signers& list, const ICertID& id) {
    return SignerAt<U>(
        list.RawFindIf([&](const CMSSignerEntry& e) { return sameCertID(e.info(), id); }));
}

} // namespace HxCrypt::cmsiter
