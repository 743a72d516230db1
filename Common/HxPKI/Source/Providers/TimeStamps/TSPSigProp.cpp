// The time-stamp property provider: fetching a token from the configured authority and
// checking the tokens signatures carry.
#include <HxPKI/Providers/TSPSigProp.h>

#include "Internal.h"
#include "PropProviderParts.h"
#include "TimeRecord.h"

#include <HxPKI/AttrWrappers.h>
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Context.h>
#include <HxPKI/Errors.h>
#include <HxPKI/Library.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/Providers/ProviderPrefs.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/ServerNotice.h>
#include <HxPKI/Sessions.h>
#include <HxPKI/SigOperations.h>
#include <HxPKI/URL.h>

#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/TSP/TSP.h>
#include <HxUtil/Exception.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/SecretBytes.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace HxCrypt {
namespace {

constexpr const char* kFile = "TSPSigProp";

[[noreturn]] void Fail(uint32_t code, int line) {
    throw HxUtil::SimpleException(code, kFile, line);
}

using HxPKI::IsCancel;

struct Answers : HxUtil::CBase, HxUtil::IOutputIterator<HxUtil::CMemBlob> {
    explicit Answers(std::vector<HxUtil::CMemBlob>& list) : list(&list) {}
    HxUtil::IOutputIterator<HxUtil::CMemBlob>* Clone() const override { return new Answers(*this); }
    void Put(const HxUtil::CMemBlob& b) override { list->push_back(b); }
    std::vector<HxUtil::CMemBlob>* list;
};

// The signer's provider preferences: those of its chains when there is a graph.

HxUtil::CMemBlob SignerValue(const HxPKI::IBaseSession& session) {
    return TSPSigProp::GetSignatureValue(session.GetSigKind(), session.GetSignatureValue());
}

// Whether a nested verification that ended Unknown may count as valid: its signature holds
// and a best chain can be selected from its graph (a trusted chain that fails only its
// validity period, or a path-valid trusted one that lacks only revocation information).
bool AcceptExpired(HxPKI::IDocVerSession* session) {
    if (!session || session->GetSignatureStatus() == HxPKI::kStatusInvalid) return false;
    HxPKI::ICertGraph* graph = session->GetGraph();
    return graph && !(HxPKI::CertGraphUtils::SelectBestChain(*graph) == graph->ChainsEnd());
}

// The text's bytes in a wiped buffer; the text itself is wiped.
HxUtil::SecretBytes TakeSecretText(HxUtil::STLBasicString text) {
    HxUtil::SecretBytes secret(text.data(), text.size());
    HxUtil::Cleanse(text.data(), text.size());
    return secret;
}

HxUtil::CMemBlob Fetch(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                       HxUtil::IDataSource& data) {
    const CAlgorithmID algorithm = ProviderPrefs::GetTSPHashAlgo(prefs);
    const HxUtil::CMemBlob digested = digest(algorithm, data);
    const CTSPRequest request(algorithm.getType(), digested, true);

    const HxUtil::STLBasicString text = ProviderPrefs::GetTSPURL(prefs);
    if (text.empty()) Fail(kTSPNoServerURL, 178);
    HxPKI::URL url(text.c_str());
    // The password is handed to the transport only; it is never logged or written back, and
    // the text the preferences answer is wiped once it is in a wiped buffer.
    const HxUtil::STLBasicString user = ProviderPrefs::GetTSPUser(prefs);
    const HxUtil::SecretBytes password = TakeSecretText(ProviderPrefs::GetTSPPassword(prefs));
    if (!user.empty() && !password.empty()) url.SetUserAndPassword(user, password);
    const HxUtil::STLBasicString lockbox = ProviderPrefs::GetTSPLockboxId(prefs);
    if (!lockbox.empty()) url.SetLockboxID(lockbox);

    HxPKI::ForgetServerFailures();
    std::unique_ptr<HxPKI::ITransport> transport(
        HxPKI::CreateTransport(url.GetScheme().c_str(), "TSP"));
    if (!transport) Fail(kTSPNoTransport, 196);
    std::vector<HxUtil::CMemBlob> answers;
    Answers out(answers);
    transport->Send(context, url, EncodeToBlob(request), out, 0);
    const HxUtil::STLBasicString display = url.GetDisplayText();
    const std::string server(display.data(), display.size());
    auto say = [&](const std::string& cause) {
        HxPKI::SayServerFailure("time-stamp", server, HxPKI::ProtocolOf(server), cause);
    };
    if (answers.size() != 1) {
        say("the answer is empty");
        Fail(kTSPNoServerResponse, 203);
    }
    std::optional<CTSPResponse> response;
    try {
        response.emplace(answers.front());
        response->getStatus();
    } catch (const HxUtil::ChainedException&) {
        say(HxPKI::WhyNotDecodable(answers.front(), "time-stamp response"));
        throw;
    }
    if (response->getStatus() > 1) {
        say("the authority did not grant the time-stamp (status " +
            std::to_string(response->getStatus()) + ")");
        Fail(kTSPNotGranted, 208);
    }
    CTimeStampToken token = response->getTimeStampToken();
    if (!token.matchesRequest(HxUtil::CMemBlob(), request)) Fail(kTSPNotGranted, 212);
    const MessageImprint imprint = token.getMessageImprint();
    if (!HxUtil::EqualMem(imprint.hashedMessage, digested) ||
        !(imprint.hashAlgorithm == algorithm.getType()))
        Fail(TSP::kImprintMismatch, 217);
    return token.getEncoded();
}

// Why a nested verification of the authority's signature did not end valid.
const char* AuthorityFailure(HxPKI::IDocVerSession* session) {
    HxPKI::ICertGraph* graph = session ? session->GetGraph() : nullptr;
    if (!graph || HxPKI::GetTrustedChains(*graph) == HxPKI::GetTrustedChainsEnd(*graph))
        return "its authority chains to no trusted anchor";
    if (HxPKI::GetGraphRevocationStatus(*graph) == HxPKI::kRevInvalid)
        return "its authority's certificate is revoked";
    if (HxPKI::GetPathValidAndTrustedChains(*graph) == HxPKI::GetPathValidAndTrustedChainsEnd(*graph))
        return "its authority's certificate is not valid";
    return "its authority's status is unknown";
}

// Why the authority could not stamp at the token's time: a certificate of its chain (the
// trusted chains of the nested verification, else the authority's own certificate) was not
// valid at that moment; "" when one chain was valid throughout.
std::string AuthorityOutsideValidity(HxPKI::IDocVerSession* session, const HxUtil::CMemBlob& tsa,
                                     const HxUtil::CTime& at) {
    const char* why = "";
    auto judge = [&](const HxUtil::CMemBlob& der) {
        const CCert cert(der);
        if (at < cert.getNotBefore()) return "authority not yet valid at its time";
        if (cert.getNotAfter() < at) return "authority expired at its time";
        return "";
    };
    HxPKI::ICertGraph* graph = session ? session->GetGraph() : nullptr;
    if (graph && !(HxPKI::GetTrustedChains(*graph) == HxPKI::GetTrustedChainsEnd(*graph))) {
        for (auto chain = HxPKI::GetTrustedChains(*graph), end = HxPKI::GetTrustedChainsEnd(*graph);
             !(chain == end); ++chain) {
            const char* first = "";
            for (auto link = chain->LinksReverseBegin(), last = chain->LinksReverseEnd();
                 !(link == last) && !*first; ++link)
                first = judge(link->GetCertificate());
            if (!*first) return "";
            if (!*why) why = first;
        }
        return why;
    }
    return judge(tsa);
}

// The nested verification and the verdict; status holds what was reached when a cancel
// ends it.  A token that is not valid says why under "Reason".
int32_t Verify(HxPKI::Context& context, const HxUtil::IConstMem& tokenDer,
               HxPKI::IPrefContext& prefs, HxUtil::IDataSource& data,
               const HxUtil::IConstMem& tsaCert, HxPKI::ICertSource* source,
               HxPKI::IPropAttributes& result, int32_t& status) {
    status = HxPKI::kStatusUnknown;
    CTimeStampToken token(tokenDer);
    // A token that fails its own checks (its authority's name and purpose, its extensions)
    // raises; one whose signature does not verify is not valid.
    std::string reason;
    if (!token.verify()) {
        status = HxPKI::kStatusInvalid;
        reason = "its signature does not verify";
    } else {
        const MessageImprint imprint = token.getMessageImprint();
        const HxUtil::CMemBlob digested =
            digest(HxPKI::SPIUtils::GetDigestAlgorithmID(imprint.hashAlgorithm), data);
        if (!HxUtil::EqualMem(digested, imprint.hashedMessage)) {
            status = HxPKI::kStatusInvalid;
            reason = "it covers other data";
        } else {
            const HxUtil::CMemBlob cert =
                tsaCert.Size() ? HxUtil::CMemBlob(tsaCert) : token.getSignerCert();
            HxPKI::PrefContextComposition nested;
            nested.PushBack(HxPKI::CabPrefContext(HxPKI::MakeTimeStampVerifyPrefs(prefs)));
            nested.PushBack(prefs);
            HxCrypt::CertSourceFromSequence none(std::vector<HxUtil::CMemBlob>(), 0);
            HxUtil::CDataSource nothing{HxUtil::CMemBlob()};
            int32_t r =
                HxPKI::Verify(context, nested, HxPKI::kSigKindCMSContent, token.getEncoded(),
                              nothing, cert, source ? *source : none, nullptr, nullptr);
            HxPKI::IDocVerSession* session = context.GetActiveVerSession();
            if (r == HxPKI::kStatusUnknown && ProviderPrefs::GetTSPUseExpiredTimestampsDefault() &&
                AcceptExpired(session)) {
                session->SetStatus(HxPKI::kStatusValid);
                r = HxPKI::kStatusValid;
            }
            status = (r >= HxPKI::kStatusInvalid && r <= HxPKI::kStatusTrouble)
                         ? r
                         : HxPKI::kStatusValid;
            if (status != HxPKI::kStatusValid) {
                reason = AuthorityFailure(session);
            } else {
                // A key may stamp only while its certificate (and its chain) is valid: the
                // authority's word for its own time counts only then.
                reason = AuthorityOutsideValidity(session, cert, token.getGenTime());
                if (!reason.empty()) {
                    status = HxPKI::kStatusInvalid;
                    if (session) session->SetStatus(HxPKI::kStatusInvalid);
                }
            }
        }
    }
    HxUtil::CCab& cab = result.GetCab();
    HxPKI::CPropAttributes::SetStatus(cab, status);
    if (status == HxPKI::kStatusValid) {
        cab.PutBinary("Time", HxPKI::TimeToRecord(token.getGenTime()));
        cab.PutBinary("PolicyID", token.getPolicy().getEncoded());
        if (HxPKI::IDocVerSession* session = context.GetActiveVerSession())
            session->GetSigVerInfo().Cab().PutBinary("OrigTimeStamp", token.getEncoded());
    } else {
        cab.PutString("Reason", reason.c_str());
    }
    return status;
}

} // namespace

TSPSigPropImpl::TSPSigPropImpl() : attrType(OIDRow::kIdAaTimeStampToken) {}

TSPSigProp::TSPSigProp() : impl_(HxUtil::HostNew<TSPSigPropImpl>()) {
    Register();
}

TSPSigProp::~TSPSigProp() = default;

HxUtil::CText TSPSigProp::GetName() const {
    return HxUtil::CText("Orvane Timestamp Provider");
}

HxUtil::CText TSPSigProp::GetDescription() const {
    return HxUtil::CText("Orvane's RFC 3161 based Timestamp Provider and Verifier");
}

void TSPSigProp::Register() {
    HxPKI::SPIRegistry::RegisterUnauthPropProvider(this);
}

HxUtil::CIterator<const COID> TSPSigProp::AttrOIDsBegin() const {
    return PropProviderParts::Begin(impl_->attrOIDs);
}

HxUtil::CIterator<const COID> TSPSigProp::AttrOIDsEnd() const {
    return PropProviderParts::End(impl_->attrOIDs);
}

bool TSPSigProp::IsEnabled(HxPKI::Context&, HxPKI::IPrefContext& prefs, HxPKI::ICertGraph* graph) {
    return !(graph ? ProviderPrefs::GetChainTSPURL(prefs, *graph) : ProviderPrefs::GetTSPURL(prefs))
                .empty();
}

uint32_t TSPSigProp::GetMaxSize(HxPKI::Context&, HxPKI::IPrefContext& prefs,
                                HxPKI::ICertGraph* graph) {
    return static_cast<uint32_t>(
        graph ? ProviderPrefs::GetChainTSPSize(prefs, *graph) : ProviderPrefs::GetTSPSize(prefs));
}

HxUtil::CMemBlob TSPSigProp::GetSignatureValue(int32_t format, const HxUtil::IConstMem& value) {
    if (format == HxPKI::kSigKindPKCS1) {
        BER::CDecoder d(value);
        return d.readOctetString();
    }
    if (format < HxPKI::kSigKindCMSContent || format > HxPKI::kSigKindCMSDigest)
        Fail(kTSPFormatNotSupported, 95);
    const CMSSignedData signedData = CMSSignedData::fromContentInfo(value);
    auto first = signedData.getSignerInfosBegin();
    if (first == signedData.getSignerInfosEnd()) Fail(TSP::kBadSignerCount, 99);
    return first->getSignature();
}

HxUtil::CMemBlob TSPSigProp::FetchTimeStamp(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                            HxUtil::IDataSource& data) {
    try {
        return Fetch(context, prefs, data);
    } catch (const HxUtil::ChainedException& e) {
        if (IsCancel(e)) return HxUtil::CMemBlob();
        HxUtil::ThrowChained(kTSPFetchFailed, kFile, 230, e);
    } catch (int) {
        throw;
    } catch (...) {
        Fail(kTSPFetchFailed, 234);
    }
}

HxUtil::CMemBlob TSPSigProp::FetchTimeStamp(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                            HxPKI::ICertGraph* graph) {
    HxPKI::IDocSigSession* session = context.GetActiveSigSession();
    if (!session) Fail(HxPKI::kErrInternal, 241);
    HxUtil::CDataSource data(SignerValue(*session));
    return FetchTimeStamp(context, ProviderPrefs::GetSignerPref(prefs, graph), data);
}

HxUtil::CMemBlob TSPSigProp::CreateAttribute(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                             HxPKI::ICertGraph* graph) {
    return CreateTimeStampAttr(context, prefs, graph);
}

HxUtil::CMemBlob TSPSigProp::CreateTimeStampAttr(HxPKI::Context& context,
                                                 HxPKI::IPrefContext& prefs,
                                                 HxPKI::ICertGraph* graph) {
    HxPKI::IDocSigSession* session = context.GetActiveSigSession();
    if (!session) Fail(HxPKI::kErrInternal, 249);
    if (session->GetSigKind() == 4) Fail(kTSPFormatNotSupported, 250);
    HxUtil::CDataSource data(SignerValue(*session));
    const HxUtil::CMemBlob token =
        FetchTimeStamp(context, ProviderPrefs::GetSignerPref(prefs, graph), data);
    // A refused network access or a cancelled server login leaves no token: no attribute
    // rather than an empty one, unless the signer asked for the time-stamp, which then ends the
    // signing.
    if (token.Size() == 0) {
        if (HxPKI::GetReqSigProp(HxPKI::kSign, prefs)) Fail(kTSPFetchFailed, 252);
        return token;
    }
    return HxPKI::SPIUtils::WrapAttribute(token);
}

int32_t TSPSigProp::VerifyTimeStamp(HxPKI::Context& context, const HxUtil::IConstMem& token,
                                    HxPKI::IPrefContext& prefs, HxUtil::IDataSource& data,
                                    const HxUtil::IConstMem& tsaCert, HxPKI::ICertSource* source,
                                    HxPKI::IPropAttributes& result) {
    int32_t status = HxPKI::kStatusUnknown;
    try {
        return Verify(context, token, prefs, data, tsaCert, source, result, status);
    } catch (const HxUtil::ChainedException& e) {
        if (IsCancel(e)) return status;
        HxUtil::ThrowChained(kTSPCheckFailed, kFile, 310, e);
    } catch (int) {
        // The nested verification's form of the user's cancel.
        return status;
    } catch (...) {
        Fail(kTSPCheckFailed, 315);
    }
}

int32_t TSPSigProp::VerifyTimeStamp(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                    const HxUtil::IConstMem& token,
                                    HxPKI::IPropAttributes& result) {
    HxPKI::IDocVerSession* session = context.GetActiveVerSession();
    if (!session) Fail(HxPKI::kErrInternal, 321);
    HxUtil::CDataSource data(SignerValue(*session));
    return VerifyTimeStamp(context, token, prefs, data, HxUtil::CMemBlob(), nullptr, result);
}

void TSPSigProp::CheckAttribute(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                HxPKI::ICertGraph* graph, HxPKI::ICertSource* source,
                                const HxUtil::IConstMem& value, HxPKI::IPropAttributes& result) {
    CheckTimeStamp(context, prefs, graph, source, value, result);
}

void TSPSigProp::CheckTimeStamp(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                HxPKI::ICertGraph* graph, HxPKI::ICertSource* source,
                                const HxUtil::IConstMem& value, HxPKI::IPropAttributes& result) {
    try {
        HxPKI::IDocVerSession* active = context.GetActiveVerSession();
        if (!active) Fail(HxPKI::kErrInternal, 330);
        // A valid check of this signature earlier in the session stands: it moves from the
        // session to the caller, who records it again.
        const HxPKI::PropIterator earlier = HxPKI::FindTimeStampResult(active);
        if (!(earlier == active->UnsignedPropResultsEnd())) {
            const HxUtil::CCab& cab = earlier->GetCab();
            if (HxPKI::CPropAttributes::GetStatus(cab) == HxPKI::kStatusValid &&
                cab.KnownKey("Time")) {
                const std::unique_ptr<HxPKI::IPropAttributes> copy(earlier->Clone());
                active->RemoveUnsignedPropResult(*copy);
                result.Swap(*copy);
                return;
            }
        }
        const std::string id = GetAttrType().toDotted();
        HxPKI::CActiveVerSessionHolder<HxPKI::ISigPropVerSession> holder(
            context,
            new HxPKI::CSigPropVerSession("TSP", id.c_str(), active->GetSigVerInfo().Store()));
        HxUtil::CDataSource data(SignerValue(*active));
        if (value.Size() == 0) {
            HxPKI::CPropAttributes::SetStatus(result.GetCab(), HxPKI::kStatusValid);
            result.GetCab().PutBool("NoTime", true);
        } else {
            const HxUtil::CMemBlob token = HxPKI::SPIUtils::UnwrapAttribute(value);
            VerifyTimeStamp(context, token, ProviderPrefs::GetSignerPref(prefs, graph), data,
                            HxUtil::CMemBlob(), source, result);
        }
        result.AddVerSession(holder.Release());
    } catch (const HxUtil::ChainedException& e) {
        if (IsCancel(e)) return;
        HxUtil::ThrowChained(kTSPCheckFailed, kFile, 367, e);
    } catch (int) {
        return;
    } catch (...) {
        Fail(kTSPCheckFailed, 371);
    }
}

} // namespace HxCrypt
