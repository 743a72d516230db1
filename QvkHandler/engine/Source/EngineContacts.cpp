// The user's own contact data: the certificates of the chosen digital IDs (trust 0x20, chosen
// by the user when a dialog may show), those of their path-valid chains (trust 0), the first
// one's common name and the host's identity items.
#include "EngineInternal.h"

#include "QvkHandler/ContactExportChooser.h"
#include "QvkHandler/CredConstraints.h"
#include "QvkHandler/DigitalIDCollections.h"

#include "CSubPluginPrefs.h"
#include "CUtil.h"
#include "StringTable.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Services.h>

#include <HxCrypt/Certificates/CertParty.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace QvkHandler;

namespace {

struct Exported {
    std::vector<HxUtil::CMemBlob> certs;
    std::vector<int32_t> trust;
    void Add(const HxUtil::CMemBlob& der, int32_t t) {
        for (const HxUtil::CMemBlob& have : certs)
            if (have.Size() == der.Size() && std::memcmp(have.Data(), der.Data(), der.Size()) == 0)
                return;
        certs.push_back(der);
        trust.push_back(t);
    }
};

void PutTextIfAny(CHxCab& cab, const char* key, const CHxText& text) {
    if (text.Text() && !text.IsEmpty()) cab.PutText(key, text.Text());
}

// The note that a digital ID must be added first: true when the user goes on (OK).
bool ConfirmAddingDigitalID() {
    const CHxText message(static_cast<uint16_t>(StringTableNumber("IDS_AddDigitalIdForExport")));
    return AskInAlert(message, "IDS_BUTTON_OK", "IDS_BUTTON_Cancel", 1) == 1;
}

ContactExportChooser& Chooser() {
    static ContactExportChooser chooser;
    return chooser;
}

} // namespace

void QvkHandler::SetContactExportChooser(ContactExportChooser chooser) {
    Chooser() = std::move(chooser);
}

const ContactExportChooser& QvkHandler::GetContactExportChooser() {
    return Chooser();
}

int32_t CQvkHandlerEngineImpl::GetContactExportData(int32_t kind, TarvCab out, int32_t uiAllowed) {
    if (kind != 1) ThrowGeneral("IDS_ErrFeatureNotSupported", __LINE__);
    std::vector<HxCrypt::CCert> chosen;
    if (uiAllowed > 0 && GetContactExportChooser()) {
        DirectDigitalIDs ids(*this, true);
        std::vector<HxPKI::Credential> all = ids.Credentials();
        // Without any digital ID the user may add one; a single one added is the export.
        if (all.empty()) {
            if (!ConfirmAddingDigitalID()) return 0;
            if (!ids.AddDigitalID(CCredConstraints())) return 0;
            all = ids.Credentials();
            if (all.empty()) return 0;
            if (all.size() == 1) chosen.push_back(all.front().GetCertificate());
        }
        // The user chooses among the certificates of all the user's digital IDs.
        if (chosen.empty()) {
            std::vector<HxCrypt::CCert> candidates;
            for (const HxPKI::Credential& id : all)
                candidates.push_back(id.GetCertificate());
            if (!GetContactExportChooser()(candidates, chosen)) return 0;
        }
    } else {
        // The IDs last used for signing and for encryption.
        for (const auto* held : {&lastUsedSign_, &lastUsedCrypt_})
            if (*held) chosen.push_back((*held)->GetCertificate());
    }
    if (chosen.empty()) ThrowGeneral("IDS_ErrNoSelection", __LINE__);

    Exported exported;
    HxPKI::Context context(SPIConfiguration());
    HxPKI::CertSourceFromDirectories directories(context.DirProvidersBegin(),
                                                 context.DirProvidersEnd());
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    for (const HxCrypt::CCert& cert : chosen) {
        exported.Add(cert.getEncoded(), 0x20);
        std::unique_ptr<HxPKI::ICertGraph> graph(
            HxPKI::Services::BuildCertGraph(context, cert, directories));
        HxPKI::Services::ValidateGraph(context, *prefs, *graph, directories, HxUtil::CTime());
        for (auto chain = HxPKI::GetPathValidChains(*graph),
                  end = HxPKI::GetPathValidChainsEnd(*graph);
             !(chain == end); ++chain)
            for (auto link = chain->LinksReverseBegin(), stop = chain->LinksReverseEnd();
                 !(link == stop); ++link)
                exported.Add(link->GetCertificate(), 0);
    }

    CHxCab contact, certs, trust;
    for (size_t i = 0; i < exported.certs.size(); ++i) {
        certs.PutBinary(static_cast<int32_t>(i), exported.certs[i]);
        trust.PutInt(std::to_string(i).c_str(), exported.trust[i]);
    }
    if (!exported.certs.empty()) {
        contact.PutCab("Certs", certs.Handover());
        contact.PutCab("Trust", trust.Handover());
    }
    PutTextIfAny(
        contact, "cn",
        CHxText(ToUtf8(HxCrypt::getPartyCN(chosen.front(), true)).c_str(), TextEncoding::PDFText));
    PutTextIfAny(contact, "Contact", CUtil::GetIdentity(1));
    PutTextIfAny(contact, "EMail", CUtil::GetIdentity(3));
    PutTextIfAny(contact, "o", CUtil::GetIdentity(2));
    CQvkHandlerPrefs handlerPrefs;
    CHxText info = CHxText::Adopt(handlerPrefs.GetText("RizOre:ContactInfo"));
    PutTextIfAny(contact, "ContactInfo", info);
    CHxCab contacts;
    contacts.PutCab("0", contact.Handover());
    CHxCab target = CHxCab::Borrow(out);
    target.PutCab("Contacts", contacts.Handover());
    return 1;
}
