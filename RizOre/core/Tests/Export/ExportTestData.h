// The data cabinet of an export in tests: contacts appended under "Contacts" "0", "1", ...,
// each with its certificates (DER) under "Certs", or as one "CMS" bundle.
#pragma once
#include "CHxCab.h"

#include "HxCrypt/CMS/CMSSignedData.h"
#include "HxCrypt/CMS/ContentInfo.h"
#include "HxUtil/ConstMem.h"

#include <string>
#include <vector>

// Builds one contact from DER certificates and appends it to the cabinet's contact list, creating
// the list on first use. An empty certs still adds a contact, one without certificates.
inline void AddExportContact(CHxCab& data, const std::vector<std::string>& certs,
                             bool asBundle = false) {
    auto mem = [](const std::string& s) {
        return HxUtil::CConstMem(s.data(), static_cast<uint32_t>(s.size()));
    };
    CHxCab contacts =
        data.GetType("Contacts") == kTarvCabCab ? data.GetCab("Contacts") : CHxCab::Adopt(nullptr);
    bool fresh = contacts.IsEmpty();
    // A new list is not yet part of data and is handed over at the end; an existing one is
    // extended in place.
    if (fresh) contacts.EnsureCab();
    CHxCab contact, list;
    list.EnsureCab();
    for (size_t i = 0; i < certs.size(); ++i)
        list.PutBinary(static_cast<int32_t>(i), mem(certs[i]));
    if (asBundle) {
        HxCrypt::CMSSignedData sd;
        for (const std::string& c : certs)
            sd.addCertificate(HxCrypt::CCert(mem(c)));
        contact.PutBinary("CMS", HxCrypt::EncodeToBlob(HxCrypt::CMSContentInfo(sd)));
    } else {
        contact.PutCab("Certs", list.Handover());
    }
    // The key count serves as the next key, which works because keys run from 0 without gaps.
    contacts.PutCab(contacts.NumKeys(), contact.Handover());
    if (fresh) data.PutCab("Contacts", contacts.Handover());
}
