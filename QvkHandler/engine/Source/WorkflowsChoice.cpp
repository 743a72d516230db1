// Choosing digital IDs for a use: the filters of the uses, relaxation, last-used and default
// IDs, the seed value's browser URL, the chooser and the silent pick; the digest matcher.
#include "QvkHandler/Workflows.h"

#include "QvkHandler/DigitalIDCollections.h"
#include "EngineInternal.h"

#include "CertPredicates.h"
#include "QvkHandler/CredConstraints.h"

#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <cstring>
#include <memory>

namespace QvkHandler {

namespace {

ICredentialChooser* gChooser = nullptr;

bool KnownUse(int32_t use) {
    return use == kUseSign || use == kUseEncrypt || use == kUseCertify;
}

// Fit for signing: the signing predicate, except that the user's own self-issued digital ID
// (as openssl makes one, marked as a CA) is not refused for being a CA; its key usage counts.
class SigningUsePredicate : public IVerboseCertConstraints {
public:
    using IVerboseCertConstraints::test;
    bool test(const HxCrypt::CCert& cert, CHxText& reason) const override {
        if (cert.getIssuer() == cert.getSubject() && UsageAllows(cert, kUseSign)) return true;
        return SigningCertPredicate().test(cert, reason);
    }
    SigningUsePredicate* clone() const override { return new SigningUsePredicate(*this); }
};

// The filter with the use's certificate predicates added (and the validity dates when dated).
CCredConstraints UseFilter(int32_t use, const ICredConstraints& constraints, bool dated) {
    CCredConstraints filter(constraints);
    if (use == kUseEncrypt) {
        filter &= EncryptionCertPredicate();
    } else {
        filter &= SigningUsePredicate();
        filter &= IdentrusSigningCertPredicate();
    }
    if (dated) filter &= ValidityDatePredicate();
    return filter;
}

// The first of ids the test accepts (ids.size() for none).
template <class Test> size_t FirstOf(const std::vector<HxPKI::Credential>& ids, Test test) {
    for (size_t i = 0; i < ids.size(); ++i)
        if (test(ids[i])) return i;
    return ids.size();
}

} // namespace

namespace {
AddDigitalIDProc gAddDigitalIDWizard = nullptr;
} // namespace

std::string WithURL(const char* name, const std::string& url) {
    std::string text = ResourceText(name);
    const std::string token = "%URL%";
    for (size_t at = text.find(token); at != std::string::npos;
         at = text.find(token, at + url.size())) {
        text.replace(at, token.size(), url);
    }
    return text;
}

void SetAddDigitalIDWizard(AddDigitalIDProc wizard) {
    gAddDigitalIDWizard = wizard;
}

AddDigitalIDProc AddDigitalIDWizard() {
    return gAddDigitalIDWizard;
}

void SetCredentialChooser(ICredentialChooser* chooser) {
    gChooser = chooser;
}

ICredentialChooser* CredentialChooser() {
    return gChooser;
}

bool QvkHandlerWorkflows_PassesWithRelaxation(const HxPKI::Credential& id,
                                              const ICredConstraints& constraints) {
    std::unique_ptr<ICredConstraints> copy(constraints.clone());
    for (;;) {
        if (copy->test(id)) return true;
        if (!copy->relax()) return false;
    }
}

void QvkHandlerWorkflows_FilterCredentials(int32_t use, const std::vector<HxPKI::Credential>& ids,
                                           const ICredConstraints& constraints,
                                           std::vector<HxPKI::Credential>& output) {
    if (!KnownUse(use)) return;
    CCredConstraints filter = UseFilter(use, constraints, true);
    do {
        bool any = false;
        for (const HxPKI::Credential& id : ids)
            if (filter.test(id)) {
                output.push_back(id);
                any = true;
            }
        if (any) return;
    } while (filter.relax());
}

void QvkHandlerWorkflows_ChooseCredentials(HxPKIDigitalIDs& collection, int32_t use,
                                           const ICredConstraints& constraints,
                                           const CUIContext& context, bool interactive,
                                           const std::string& prompt, const std::string& title,
                                           bool all, std::vector<HxPKI::Credential>& output) {
    if (!KnownUse(use)) return;
    const CCredConstraints useFilter = UseFilter(use, constraints, false);
    CCredConstraints dated(useFilter);
    dated &= ValidityDatePredicate();
    const std::vector<HxPKI::Credential> ids = collection.Credentials();
    auto passes = [&](const HxPKI::Credential& id) {
        return QvkHandlerWorkflows_PassesWithRelaxation(id, dated);
    };

    // The last-used ID of the use, else its default, when it passes.
    const size_t lastUsed =
        FirstOf(ids, [&](const HxPKI::Credential& id) { return collection.IsLastUsed(id, use); });
    if (lastUsed < ids.size() && passes(ids[lastUsed])) {
        output.push_back(ids[lastUsed]);
        return;
    }
    // The default counts only as one of the collection's IDs: a choice among the IDs of a
    // named file never takes another.
    if (std::optional<HxPKI::Credential> def = collection.GetDefault(use)) {
        const size_t at = FirstOf(
            ids, [&](const HxPKI::Credential& id) { return HxPKI::IsSameCredential(id, *def); });
        if (at < ids.size() && passes(ids[at])) {
            output.push_back(ids[at]);
            return;
        }
    }

    // The first match, relaxing the filter for good while there is none.
    auto accepted = [&](const HxPKI::Credential& id) { return dated.test(id); };
    size_t first = FirstOf(ids, accepted);
    while (first == ids.size() && dated.relax())
        first = FirstOf(ids, accepted);

    if (dated.hasSeedValues()) {
        const auto [urlText, typeText] = dated.getSeedValueURL();
        const std::string url = ToUtf8(urlText), type = ToUtf8(typeText);
        if (interactive && first == ids.size() && !url.empty() && type == "Browser") {
            // The access is asked for the context's window.
            if (QvkHandlerUtils_OpenSeedValuePage(nullptr, context, url)) return;
        }
        if (first < ids.size()) {
            bool later = false;
            for (size_t i = first + 1; i < ids.size() && !later; ++i)
                later = dated.test(ids[i]);
            if (!later) {
                output.push_back(ids[first]);
                return;
            }
        }
    }

    if (ids.size() == 1 && passes(ids[0])) {
        output.push_back(ids[0]);
        return;
    }

    if (interactive) {
        if (!gChooser) return;
        const ChooserRequest request{collection, ids,   use,     useFilter,
                                     prompt,     title, context, all};
        for (size_t at : gChooser->Choose(request))
            if (at < ids.size()) output.push_back(ids[at]);
        return;
    }

    for (size_t i = first; i < ids.size(); ++i)
        if (dated.test(ids[i])) {
            output.push_back(ids[i]);
            if (!all) return;
        }
}

std::optional<HxPKI::Credential>
QvkHandlerWorkflows_ChooseOneCredential(HxPKIDigitalIDs& collection, int32_t use,
                                        const ICredConstraints& constraints,
                                        const CUIContext& context, bool interactive,
                                        const std::string& prompt, const std::string& title) {
    std::vector<HxPKI::Credential> chosen;
    QvkHandlerWorkflows_ChooseCredentials(collection, use, constraints, context, interactive,
                                          prompt, title, false, chosen);
    if (chosen.empty()) return std::nullopt;
    if (!collection.IsLastUsed(chosen[0], use)) collection.SetLastUsed(chosen[0], use);
    return chosen[0];
}

std::optional<HxPKI::Credential>
QvkHandlerWorkflows_ChooseOneCredentialSilently(HxPKIDigitalIDs& collection, int32_t use,
                                                const ICredConstraints& constraints) {
    return QvkHandlerWorkflows_ChooseOneCredential(collection, use, constraints, CUIContext(),
                                                   false, std::string(), std::string());
}

void QvkHandlerWorkflows_ChooseAllCredentials(HxPKIDigitalIDs& collection, int32_t use,
                                              const ICredConstraints& constraints,
                                              const CUIContext& context, bool interactive,
                                              const std::string& prompt, const std::string& title,
                                              std::vector<HxPKI::Credential>& output) {
    std::vector<HxPKI::Credential> chosen;
    QvkHandlerWorkflows_ChooseCredentials(collection, use, constraints, context, interactive,
                                          prompt, title, true, chosen);
    if (!chosen.empty() && !collection.IsLastUsed(chosen[0], use))
        collection.SetLastUsed(chosen[0], use);
    output.insert(output.end(), chosen.begin(), chosen.end());
}

namespace {

// The raw bytes of a binary, text or string entry.
HxUtil::CMemBlob RawBytes(const CHxCab& cab, const char* key) {
    switch (cab.GetType(key)) {
    case kTarvCabText: {
        const CHxText text(cab.GetTextRef(key));
        int32_t n = 0;
        const char* bytes = text.GetBytesRef(&n, TextEncoding::PDFText);
        return bytes && n > 0 ? HxUtil::CMemBlob(bytes, static_cast<uint32_t>(n)) : HxUtil::CMemBlob();
    }
    case kTarvCabString: {
        const char* s = cab.GetString(key);
        return s ? HxUtil::CMemBlob(s, static_cast<uint32_t>(std::strlen(s))) : HxUtil::CMemBlob();
    }
    default:
        return cab.GetBinary(key);
    }
}

} // namespace

CertDigestMatcher::CertDigestMatcher(const CHxCab& cabinet) {
    if (!cabinet.IsEmpty() && cabinet.HasKey("SHA1Hash")) {
        digest_ = RawBytes(cabinet, "SHA1Hash");
    } else if (!cabinet.IsEmpty() && cabinet.HasKey("binary")) {
        HxCrypt::CDigestContext sha1(HxCrypt::CAlgorithmID(HxCrypt::COID(HxCrypt::OIDRow::kSha1)));
        sha1.update(RawBytes(cabinet, "binary"));
        digest_ = sha1.final();
    } else {
        ThrowGeneral("IDS_ErrParameter", __LINE__);
    }
}

bool CertDigestMatcher::operator()(const HxPKI::Credential& id) const {
    const HxUtil::CMemBlob have = CertSHA1(id);
    return have.Size() == digest_.Size() &&
           std::memcmp(have.Data(), digest_.Data(), have.Size()) == 0;
}

} // namespace QvkHandler
