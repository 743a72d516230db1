// The credential that signs the OCSP checker's requests: the choice among the context's
// credentials (by the policy the preferences name, non-repudiation, and whether it can sign
// without a prompt), and the signature with the signer's chains.
#include "OCSPCheckSupport.h"

#include <HxPKI/Providers/OCSPRevChecker.h>

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Errors.h>
#include <HxPKI/Services.h>

#include <HxPKI/Providers/ProviderPrefs.h>

#include <HxCrypt/Certificates/CertDescription.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>

#include <functional>
#include <vector>

namespace HxCrypt {

// A certificate without the policies extension has no policy. Policies are compared by arc and not
// for equality, and one match is enough.
bool CertificateHasPolicy(const CCert& cert, const COID& oid) {
    auto* policies = getCertExtension<CCertificatePolicies>(cert, OIDRow::kCertificatePolicies);
    if (!policies) return false;
    for (const CTVPair* policy : *policies)
        if (oidWithinArc(policy->getType(), oid)) return true;
    return false;
}

// The certificates belong to the signature, so the request must be signed before this is called;
// otherwise it raises kErrInternal.
void AddSignerChain(OCSPRequest& request, HxPKI::Context& context, const CCert& signer) {
    if (!request.isSigned()) ocsp::Raise(HxPKI::kErrInternal, __LINE__);
    HxPKI::CertSourceFromDirectories directories(context.DirProvidersBegin(),
                                                 context.DirProvidersEnd());
    std::unique_ptr<HxPKI::ICertGraph> graph(
        HxPKI::Services::BuildCertGraph(context, signer, directories));
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    // Validation has to precede the loop, which takes only the path-valid chains. It runs under
    // preferences created here and not those of the revocation check. If no chain is valid, no
    // certificate is added and the request still goes out.
    HxPKI::Services::ValidateGraph(context, *prefs, *graph, directories, HxUtil::CTime());
    for (auto chain = HxPKI::GetPathValidChains(*graph);
         !(chain == HxPKI::GetPathValidChainsEnd(*graph)); ++chain)
        for (auto link = chain->LinksBegin(); !(link == chain->LinksEnd()); ++link)
            request.addSignatureCertificate(CCert(link->GetCertificate()));
}

namespace ocsp {

namespace {

// Credentials that can sign without asking the user: logged in themselves, or held by a
// logged-in file, token, account or keychain (an authorization taken for asking ends).
bool Ready(HxPKI::Credential& c) {
    try {
        if (c.GetLoginState() < HxPKI::kLoggedOut) return true;
        const uint32_t session = c.GetSessionLoginState();
        if (session == HxPKI::kLoggedInAuthorized) c.ReleaseAuthorization();
        return session <= HxPKI::kLoggedInAuthorized;
    } catch (...) {
        // A credential that cannot tell its state counts as not ready. It may still be chosen by a
        // later test that does not ask for readiness.
        return false;
    }
}

// Bits 0 and 1 of the key usage are digitalSignature and nonRepudiation. Both must be set, and a
// certificate without the extension does not qualify.
bool SignsWithNonRepudiation(const CCert& cert) {
    auto* usage = getCertExtension<CUsageBits>(cert);
    return usage && usage->isSet(0) && usage->isSet(1);
}

} // namespace

// Builds a list of tests from most to least preferred and returns the first credential that passes
// the earliest possible test. When a policy is wanted, each test requires it, so a credential
// without it is not used as a last resort.
std::optional<HxPKI::Credential> ChooseSigningCredential(HxPKI::Context& context,
                                                         HxPKI::IPrefContext& prefs) {
    std::vector<HxPKI::Credential> all;
    for (auto it = HxPKI::EnumCredentials(context); !(it == HxPKI::CredentialsEnd(context)); ++it)
        all.push_back(*it);
    using Test = std::function<bool(HxPKI::Credential&)>;
    std::vector<Test> tests;
    const COID wanted = ProviderPrefs::GetOCSPSignCertOID(prefs);
    if (wanted.empty()) {
        // The second test accepts anything, so without a wanted policy the choice fails only when
        // there are no credentials.
        tests = {Ready, [](HxPKI::Credential&) { return true; }};
    } else {
        const auto policy = [wanted](HxPKI::Credential& c) {
            return CertificateHasPolicy(c.GetCertificate(), wanted);
        };
        if (!oidWithinArc(wanted, COID(OIDRow::kIdentrusIdentifier))) {
            tests = {[=](HxPKI::Credential& c) { return policy(c) && Ready(c); }, policy};
        } else {
            const auto nr = [](HxPKI::Credential& c) {
                return SignsWithNonRepudiation(c.GetCertificate());
            };
            // Under this arc the kind of certificate outranks readiness: one without
            // non-repudiation is taken even if it needs a login, ahead of one with it that is
            // ready.
            tests = {[=](HxPKI::Credential& c) { return policy(c) && !nr(c) && Ready(c); },
                     [=](HxPKI::Credential& c) { return policy(c) && !nr(c); },
                     [=](HxPKI::Credential& c) { return policy(c) && nr(c) && Ready(c); },
                     [=](HxPKI::Credential& c) { return policy(c) && nr(c); }};
        }
    }
    // Tests form the outer loop so that preference beats position. If the first credential needs a
    // login and the second is ready, the second is returned.
    for (const Test& test : tests)
        for (HxPKI::Credential& c : all)
            if (test(c)) return c;
    return std::nullopt;
}

// Returns false with the request still unsigned when the credential cannot be logged in;
// CheckChain then sends nothing.
bool SignRequest(OCSPRequest& request, HxPKI::Context& context, HxPKI::Credential& credential) {
    uint32_t state = credential.GetLoginState();
    // States 0 and 1 can sign at once. From 2 upwards a login is tried, and its result replaces
    // the state, so a refused login and a context without a loginator both end at the next test.
    if (state >= 2)
        if (HxPKI::ILoginatorUI* loginator = HxPKI::FindLoginator(context))
            state = loginator->Login(credential, 1);
    if (state >= 2) return false;
    // The requestor name is part of what is signed, so it is set before sign.
    request.setRequestorName(credential.GetCertificate().getSubject());
    std::unique_ptr<IPrivateKey> key = credential.GetPrivateKey();
    request.sign(*key);
    AddSignerChain(request, context, credential.GetCertificate());
    credential.ReleaseAuthorization();
    return true;
}

} // namespace ocsp

} // namespace HxCrypt
