// Validating a signature: a document verification session over the signed byte ranges, the
// signer's graph against the directories, the certificates trusted for the run and those the
// signature carries; then the session's states as the signature's status and chain.
#include "EngineInternal.h"
#include "RequestKinds.h"
#include "EngineValidation.h"
#include "SettingsLayers.h"

#include "QvkHandler/EngineGlobal.h"

#include "CSubPluginPrefs.h"
#include "ValidationTimePolicy.h"
#include "PluginUtilsIdStatus.h"

#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/Providers/CRLRevChecker.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/SPIUtils.h>
#include <HxPKI/SigOperations.h>
#include <HxPKI/SigVerInfo.h>
#include <HxPKI/ServerNotice.h>

#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Exception.h>
#include <HxUtil/HolderPtr.h>
#include <HxUtil/Logger.h>

#include <QvkHandler/Transports.h>
#include <RizOre/State/CRizOreGlobal.h>
#include <RizOre/Callbacks/SigDocRecords.h>

#include <TarvSigHostHFT.h>
#include <TarvSigStates.h>

#include "CQelDoc.h"

#include <HxCrypt/BER/Decoder.h>

#include <cstring>
#include <ctime>
#include <utility>

using namespace QvkHandler;

std::vector<HxUtil::CMemBlob> QvkHandler::RunTrustedCertificates(const CQvkHandlerPrefs& prefs) {
    std::vector<HxUtil::CMemBlob> out = TrustedCertificates();
    CHxCab list = CHxCab::Adopt(prefs.GetCab("QvkHandler:RunTrustedCertificates"));
    for (int32_t i = 0; !list.IsEmpty() && list.HasKey(i); ++i)
        if (list.GetType(i) == kTarvCabBinary)
            out.push_back(list.GetBinary(i));
    return out;
}

namespace {

extern "C" void DeleteVerSession(void* session) {
    delete static_cast<HxPKI::IDocVerSession*>(session);
}

bool AnyChain(HxPKI::ChainIterator first, const HxPKI::ChainIterator& last) {
    return !(first == last);
}

// The first chain (in graph order) whose trouble flags carry the bit.
bool ChainWithTrouble(HxPKI::ICertGraph& graph, uint32_t bit) {
    for (auto c = graph.ChainsBegin(), end = graph.ChainsEnd(); !(c == end); ++c)
        if (HxPKI::SPIUtils::GetTroubleFlags(*c) & bit) return true;
    return false;
}

int32_t FirstTroubleStatus(HxPKI::ICertGraph& graph) {
    for (auto c = graph.ChainsBegin(), end = graph.ChainsEnd(); !(c == end); ++c) {
        const uint32_t flags = HxPKI::SPIUtils::GetTroubleFlags(*c);
        if (flags & HxPKI::Trouble::kUnrecognizedCriticalExtension) return kTarvSigIdCriticalExtension;
        if (flags & HxPKI::Trouble::kNotTimeValid) return kTarvSigIdNotTimeValid;
    }
    return kTarvSigIdTrouble;
}

// The moment of a host date record, through its GeneralizedTime.
std::unique_ptr<HxUtil::CTime> TimeOfRecord(const TarvDateRec& r) {
    if (!StatesTime(r)) return nullptr;
    const std::time_t utc = static_cast<std::time_t>(UnixSecondsOf(r));
    std::tm u{};
    gmtime_r(&utc, &u);
    char text[16];
    std::strftime(text, sizeof text, "%Y%m%d%H%M%SZ", &u);
    HxUtil::CMemBlob der;
    der.Append(static_cast<uint8_t>(0x18));
    der.Append(static_cast<uint8_t>(std::strlen(text)));
    der.Append(text, static_cast<uint32_t>(std::strlen(text)));
    BER::CDecoder reader(der);
    return std::make_unique<HxUtil::CTime>(reader.readTime());
}

// Collects the lines logged while it is installed as the revocation log; it is taken off on
// every way out.
class TextVectorSink : public HxUtil::ILoggerSink {
public:
    explicit TextVectorSink(std::vector<std::string>& lines) : lines_(lines) {}
    void Write(const HxUtil::IConstText& line) override { lines_.push_back(ToUtf8(line)); }

private:
    std::vector<std::string>& lines_;
};

// A revocation log line that tells of a download that failed.
bool IsDownloadFailure(const std::string& line) {
    return line.rfind("CRL download error", 0) == 0;
}

// The revocation log while it is installed: its lines go to the sink it is made with; it is
// taken off on every way out.
class InstalledRevocationLog {
public:
    InstalledRevocationLog(HxUtil::ILoggerSink* sink, uint32_t levels) : log_(1024) {
        if (levels) log_.SetLevelMask(levels);
        HxUtil::CHolderPtr<HxUtil::ILoggerSink> held(sink);
        log_.AddSink(held);
        HxPKI::SetRevocationLog(&log_);
    }
    ~InstalledRevocationLog() { HxPKI::SetRevocationLog(nullptr); }
    InstalledRevocationLog(const InstalledRevocationLog&) = delete;
    InstalledRevocationLog& operator=(const InstalledRevocationLog&) = delete;

private:
    HxUtil::Logger log_;
};

// Collects every line logged during the validation.
class RevocationLogCollector {
public:
    RevocationLogCollector() : log_(new TextVectorSink(lines), 0) {}
    std::vector<std::string> lines;

private:
    InstalledRevocationLog log_;
};

// Offline, every download the revocation checkers try fails before it asks anything: those
// failures are no news to the user and stay off the console, which shows the revocation log's
// errors and warnings as ever; whether one was met is noted for the validation's verdict.
class OfflineRevocationLog {
public:
    OfflineRevocationLog()
        : log_(new Sink(refused), HxUtil::Logger::kError | HxUtil::Logger::kWarning) {}
    bool refused = false;

private:
    class Sink : public HxUtil::ConsoleLoggerSink {
    public:
        explicit Sink(bool& refused) : HxUtil::ConsoleLoggerSink(false), refused_(refused) {}
        // A line's indentation waits for the line: a line kept off leaves nothing behind.
        void WriteIndent(uint32_t count) override { indent_ += count; }
        void Write(const HxUtil::IConstText& line) override {
            const uint32_t indent = std::exchange(indent_, 0);
            if (IsDownloadFailure(ToUtf8(line))) {
                refused_ = true;
                return;
            }
            HxUtil::ConsoleLoggerSink::WriteIndent(indent);
            HxUtil::ConsoleLoggerSink::Write(line);
        }

    private:
        bool& refused_;
        uint32_t indent_ = 0;
    };
    InstalledRevocationLog log_;
};

// Whether the host lets the revocation log go to the user ("FeatHFT" entry 5).
bool HostAllowsRevocationLog() {
    if (!gFeatHFT.hft) return false;
    return HX_HOST_CALL("QvkHandlerEngine",
                        HostEntry<TarvSigHost::FeatureQueryProc>(gFeatHFT, TarvSigHost::kFeatureQuery)()) !=
           0;
}

// A copy of the graph's evidence list of that kind ("CRL", "OCSP").
HxUtil::CCab Evidence(HxPKI::ICertGraph* graph, const char* kind) {
    if (!graph || !graph->GetResults().KnownKey(kind)) return HxUtil::CCab();
    return HxUtil::CCab(graph->GetResults().GetCab(kind));
}

// The validation data of the security store of the document's record, or null when the
// signature layer holds no record of the document (none is made here).
HxPKI::CDocVerInfo* DocumentValidationData(TarvQelDoc qel) {
    if (!qel) return nullptr;
    try {
        TarvPDDoc doc = CQelDoc(qel).GetPDDoc();
        CRizOreGlobal* global = doc ? GetRizOreGlobal() : nullptr;
        ISigDocTracker* tracker = global ? global->GetAppearances() : nullptr;
        ISigDocRecord* record = tracker ? tracker->FindDocRecord(doc, false) : nullptr;
        CDSS* dss = record ? record->GetDSS() : nullptr;
        return dss ? &dss->Store() : nullptr;
    } catch (...) {
        // a store that cannot be read is no evidence
        return nullptr;
    }
}

// Removes the active verification session left in the context.
void DiscardActiveSession(HxPKI::Context& context) {
    if (context.GetActiveVerSession()) {
        context.PopActiveVerSession();
        context.RemoveSession(HxPKI::kVerSessionID);
    }
}

} // namespace

std::unique_ptr<HxUtil::CTime>
QvkHandler::QvkHandlerUtils_VerificationTimeSource(const TarvDateRec* signatureTime,
                                                   const ValidationTimePolicy& when) {
    if (when.AtCurrentTime()) return std::make_unique<HxUtil::CTime>();
    if (when.AtStatedTime() && signatureTime) return TimeOfRecord(*signatureTime);
    return nullptr;
}

int32_t QvkHandler::QvkHandlerUtils_DigestStatus(int32_t digestState, int32_t overallState) {
    switch (digestState) {
    case 0:
        return kTarvSigValTrue;
    case 1:
        return kTarvSigValFalse;
    case 3:
        return overallState == 1 ? kTarvSigValInvalidTrouble : kTarvSigValUnknownTrouble;
    default:
        return kTarvSigValUnknown;
    }
}

int32_t QvkHandler::QvkHandlerUtils_ComputeIdentityStatus(HxPKI::IDocVerSession& session,
                                                          bool ownID, uint32_t revCheckLevel) {
    HxPKI::ICertGraph* graph = session.GetGraph();
    if (!graph) return kTarvSigIdBrokenChain;
    const bool pathValid =
        AnyChain(HxPKI::GetPathValidChains(*graph), HxPKI::GetPathValidChainsEnd(*graph));
    switch (session.GetGraphStatus()) {
    case 0:
        if (ownID) return kTarvSigIdIsSelf;
        return AnyChain(HxPKI::GetPathValidTrustedAndUnRevokedChains(*graph),
                        HxPKI::GetPathValidTrustedAndUnRevokedChainsEnd(*graph))
                   ? kTarvSigIdValid
                   : kTarvSigIdAssumedValid;
    case 1:
        if (pathValid)
            return HxPKI::GetGraphRevocationStatus(*graph) == HxPKI::kRevInvalid ? kTarvSigIdRevoked
                                                                     : kTarvSigIdRevocationUnknown;
        return ChainWithTrouble(*graph, HxPKI::Trouble::kExceededMaxPathLen) ? kTarvSigIdPathLenConstraint
                                                                        : kTarvSigIdInvalid;
    case 2:
    case 3: {
        if (!pathValid) return FirstTroubleStatus(*graph);
        if (!AnyChain(HxPKI::GetTrustedChains(*graph), HxPKI::GetTrustedChainsEnd(*graph)))
            return kTarvSigIdUntrustedRoot;
        const int32_t rev = HxPKI::GetRequiredRevocationStatus(*graph, revCheckLevel);
        return rev == 2 || rev == 3 ? kTarvSigIdRevocationUnknown : kTarvSigIdTrouble;
    }
    default:
        return kTarvSigIdUnknown;
    }
}

void CQvkHandlerEngineImpl::ValidateSignature(VerifyRequest* request) {
    CQvkHandlerPrefs handlerPrefs;
    const bool returnRevInfo = handlerPrefs.GetBool("QvkHandler:ReturnRevInfoToUser", false);
    std::unique_ptr<RevocationLogCollector> collector;
    if (returnRevInfo && HostAllowsRevocationLog())
        collector = std::make_unique<RevocationLogCollector>();
    const bool offline = Qvkline::HostIsOffline();
    std::unique_ptr<OfflineRevocationLog> offlineLog;
    if (offline && !collector) offlineLog = std::make_unique<OfflineRevocationLog>();
    HxPKI::Context& context = Context();
    DiscardActiveSession(context);
    // Each validation says the failures of its servers anew.
    HxPKI::ForgetServerFailures();
    // Another format is not the engine's: nothing is validated and nothing written.
    if (!QvkHandlerUtils_IsVerifyRequestKind(request->subFilterKind)) return;
    const int32_t kind = CreatorKind(request->subFilterKind);

    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    // The configured cap on the cache lifetime of the maker's root's revocation information.
    if (request->maxRevInfoCacheLifetime >= 0)
        HxPKI::AddCertPrefs(*prefs,
                            QvkHandlerUtils_RootLifetimeContext(request->maxRevInfoCacheLifetime));
    CRizOreDataSource data(request->source);

    // The certificates the signature carries, the signer's under "0".
    CHxCab chain = CHxCab::Borrow(request->certificates);
    std::vector<HxUtil::CMemBlob> carried;
    for (int32_t i = 0; !chain.IsEmpty() && chain.HasKey(i); ++i)
        carried.push_back(chain.GetBinary(i));
    const HxUtil::CMemBlob signerCert = carried.empty() ? HxUtil::CMemBlob() : carried.front();

    HxPKI::CertSourceFromDirectories directories(context.DirProvidersBegin(),
                                                 context.DirProvidersEnd());
    HxCrypt::CertSourceFromSequence trusted(RunTrustedCertificates(handlerPrefs), kRunTrustFlags);
    HxCrypt::CertSourceFromSequence candidates(carried, 0);
    HxPKI::CertSourceComposition tail(trusted, candidates);
    HxPKI::CertSourceComposition sources(directories, tail);

    // The time of validation: now, the time the signature states, or the services choose (a
    // time stamp, the stored time, or now).
    const ValidationTimePolicy when = ValidationTimePolicy::Read(handlerPrefs);
    std::unique_ptr<HxUtil::CTime> time =
        QvkHandlerUtils_VerificationTimeSource(request->signingTime, when);
    // The document's validation data, unless the time is now or the setting turns it off.
    HxPKI::CDocVerInfo* store =
        when.UsesStoredValidationData() ? DocumentValidationData(request->qelDoc) : nullptr;

    const HxUtil::CMemBlob value(request->value, request->valueLength);
    // Every verification below has the same signer and sources: the issuer search runs once.
    std::unique_ptr<HxPKI::ICertGraph> signerGraph;
    auto verify = [&](const HxUtil::CTime* at, HxPKI::VerifyHook afterTime,
                      const HxPKI::IDocVerSession* checked) {
        DiscardActiveSession(context);
        HxPKI::CActiveVerSessionHolder<HxPKI::IDocVerSession> holder(
            context, new HxPKI::CDocVerSession("Doc", store));
        HxPKI::VerifyHooks hooks;
        hooks.afterSignature = &AddDocumentEvidence;
        hooks.afterTime = afterTime;
        hooks.afterValidation = &MarkSignerKeyUsage;
        hooks.checkedValue = checked;
        hooks.signerGraph = &signerGraph;
        const HxPKI::ValidityStatus status = HxPKI::Verify(
            context, *prefs, kind, value, data, signerCert, sources, at, nullptr, hooks);
        return std::make_pair(status, std::unique_ptr<HxPKI::IDocVerSession>(holder.Release()));
    };
    // A verified time-stamp's time stands for the claimed one.
    auto [overall, session] = verify(time.get(), when.AtStatedTime() ? &PreferTimeStampTime : nullptr, nullptr);
    // Without a time given the services took a time-stamp's or the current time; a time
    // given may have yielded to the one the document's validation data stores.
    TimeSource source = TimeSource::kCurrent;
    if (TimeIsProven(*session)) {
        source = TimeSource::kTimeStamp;
    } else if (when.AtStatedTime() && time) {
        const HxUtil::CTime at = session->GetVerificationTime().first;
        // Only a document's validation data stores a time of its own.
        source = store && (at < *time || *time < at) ? TimeSource::kStored : TimeSource::kClaimed;
    }
    // A time nothing proves (claimed, or stored without a time-stamp) never shields a signer
    // who is revoked or on hold now, whatever the reason: revoked at the current time, it is
    // judged at the current time.
    if ((source == TimeSource::kClaimed || source == TimeSource::kStored) &&
        !SignerRevoked(*session)) {
        const HxUtil::CTime now;
        std::pair<HxPKI::ValidityStatus, std::unique_ptr<HxPKI::IDocVerSession>> current;
        try {
            // The value was checked over the signed bytes already: they are not read again.
            current = verify(&now, nullptr, session.get());
        } catch (const HxUtil::ChainedException&) {
            // what cannot be checked now leaves the reading at the claimed time
        }
        if (current.second && SignerRevoked(*current.second)) {
            overall = current.first;
            session = std::move(current.second);
            source = TimeSource::kCurrent;
        } else if (store) {
            // The document keeps the record of the validation that stands.
            store->putInformation(value, &session->GetSigVerInfo());
        }
    } else if (source == TimeSource::kTimeStamp &&
               QvkHandlerUtils_NeedsTimeStampRevalidation(overall, *session)) {
        // A proven time that could not decide: the first session's validation data, judged
        // again at the current time; that session stands from here on.
        const HxUtil::CTime now;
        try {
            auto current = verify(&now, nullptr, session.get());
            overall = current.first;
            session = std::move(current.second);
            source = TimeSource::kCurrent;
        } catch (const HxUtil::ChainedException&) {
            // what cannot be checked now leaves the reading at the time-stamp's time
        }
    }

    // The signer among the user's own digital IDs.
    bool ownID = false;
    const HxUtil::CMemBlob signer = session->GetSignerCert();
    for (HxPKI::Credential& id : DigitalIDs()) {
        const HxUtil::CMemBlob der = id.GetCertificate().getEncoded();
        if (der.Size() == signer.Size() && std::memcmp(der.Data(), signer.Data(), der.Size()) == 0)
            ownID = true;
    }

    CHxCab status = CHxCab::Borrow(request->sigInfo);
    SetDigestProperty(status, QvkHandlerUtils_DigestStatus(session->GetSignatureStatus(), overall));
    const uint32_t level =
        static_cast<uint32_t>(prefs->GetInt("HxPKI", "Verify:ReqRevCheck", 2));
    SetIdPrivProperty(status, QvkHandlerUtils_ComputeIdentityStatus(*session, ownID, level));
    // Nor does it rescue an expired signer: only a verified time-stamp proves the signature
    // was made while the certificate was valid.
    if (!TimeIsProven(*session) && GetIdPrivProperty(status) != kTarvSigIdRevoked &&
        ExpiredNow(signer)) {
        SetIdPrivProperty(status, kTarvSigIdNotTimeValid);
        SetIdPrivReason(status, "IDS_CertExpired");
        source = TimeSource::kCurrent;
    }
    HxPKI::ICertGraph* graph = session->GetGraph();
    if (graph && SignerUsageRefused(signer)) SetIdPrivReason(status, "IDS_NotAnSigningCert");
    SetTrustFlagsProperty(status, !graph  ? 0
                                  : ownID ? 0xFFFF
                                          : static_cast<int32_t>(GraphTrustFlags(context, *graph)));

    // The chain chosen for the signer, the signer's certificate first.
    if (graph && !chain.IsEmpty()) {
        const HxPKI::ChainIterator chosen = SignerChain(*graph);
        if (!(chosen == graph->ChainsEnd())) {
            chain.MakeEmpty(true);
            int32_t n = 0;
            for (auto link = chosen->LinksReverseBegin(), end = chosen->LinksReverseEnd();
                 !(link == end); ++link)
                chain.PutBinary(n++, link->GetCertificate());
        }
    }

    CHxCab properties = CHxCab::Borrow(request->results);
    if (!properties.IsEmpty()) {
        properties.PutText("digestMethod",
                           CHxText(DigestAlgorithmName(session->GetDigestAlgorithm()).c_str(),
                                   TextEncoding::PDFText)
                               .Text());
        PutValidationTimes(properties, *session, request->signingTime);
        PutTimeStampVerdict(properties, *session, source);
        if (graph)
            if (const std::string rule = RevocationRefusal(*graph); !rule.empty())
                properties.PutText("RevocationRefusal", CHxText(rule.c_str(), TextEncoding::PDFText).Text());
        // Revocation information the checkers would have fetched, had the host been online.
        bool refused = offlineLog && offlineLog->refused;
        if (offline && collector)
            for (const std::string& line : collector->lines)
                refused = refused || IsDownloadFailure(line);
        if (refused) properties.PutBool("RevocationOffline", true);
        properties.PutBinary("sigValue", session->GetSignatureValue());
        if (returnRevInfo) {
            HxUtil::CCab revInfo;
            revInfo.PutCab("CRL", Evidence(graph, "CRL"));
            revInfo.PutCab("OCSP", Evidence(graph, "OCSP"));
            if (collector) {
                HxUtil::CCab lines;
                int32_t n = 0;
                for (const std::string& line : collector->lines)
                    if (!line.empty()) lines.PutString(std::to_string(n++).c_str(), line.c_str());
                revInfo.PutCab("revDebugInfo", lines);
                collector.reset();
            }
            CHxCab copy(revInfo.HostCab());
            properties.PutCab("revInfo", copy.Handover());
        }
        // The session is the cabinet's from here on (the signature's properties read it).
        session->SetDataSource(nullptr);
        PutPointerEntry(request->results, kVerSessionKey, kVerSessionType, session.release(),
                        &DeleteVerSession);
    }
}
