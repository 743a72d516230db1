// Verification of a signature value: the parser of its kind, the signer's graph, the
// property checks, the verification time, path validation, the algorithm rule of policy
// 1.2.840.114021.1, the evidence, revocation and the statuses, all left in the active
// verification session.
#include <HxPKI/Errors.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/SigFactory.h>
#include <HxPKI/SigOperations.h>
#include <HxPKI/SigVerInfo.h>

#include "Internal.h"
#include "SigGraph.h"
#include "SigInternal.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/CMS/CMSAttributes.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PublicKey.h>

#include <string>
#include <vector>

namespace HxPKI {
namespace {

// Runs one signature check from the raw value to a final status, with the session as the shared
// state that each step writes to and later steps read from. The order matters: the graph supplies
// the key, the attribute results come before the search for a time stamp, the time comes before
// path validation, and archived evidence is merged before revocation. Hooks run after the value
// check, the time, validation and revocation. An attribute that fails to be examined ends the run
// early. Verify wraps it all and turns what is thrown into kErrVerifyFailed, apart from a user's
// cancel.
constexpr const char* kFile = "HxPKI";
constexpr uint32_t kPolicyAlgorithmRule = 0x10000; // in "TroubleFlags"

HxCrypt::COID RulePolicy() {
    return HxCrypt::COID(HxCrypt::OIDRow::kIdentrusIdentifier);
}

// The stored time of a record: its time stamp's, else its "Time"; false when it has neither.
bool StoredTime(CSigVerInfo& record, HxUtil::CTime& time) {
    // The time stamp wins when the record has both, and "Time" is then not read. On false the
    // caller's time is left untouched.
    if (record.hasTimeStamp()) {
        time = HxCrypt::getTimeStampTime(record.getVerificationTimeStamp());
        return true;
    }
    if (!record.Cab().KnownKey("Time")) return false;
    time = TimeFromGeneralizedText(record.Cab().GetBinary("Time"));
    return true;
}

// A signature attribute examined through its provider.  A failure other than a cancel is
// kept in the result and ends the verification: false.
bool CheckProperty(Context& context, IPrefContext& prefs, IDocVerSession& session,
                   ICertSource& source, bool isSigned, const HxCrypt::ITVPair& attribute) {
    CPropAttributes result;
    try {
        const HxCrypt::ICodec* value = attribute.getValue();
        // An attribute without a value is passed on as an empty blob, so the provider is still
        // asked about its type.
        HxCrypt::checkAttribute(context, prefs, session.GetGraph(), &source, isSigned,
                                attribute.getType(),
                                value ? HxCrypt::EncodeToBlob(*value) : HxUtil::CMemBlob(), result);
    } catch (const HxUtil::CErr& e) {
        // A cancel must not be recorded as a bad attribute, so it is thrown on with its cause
        // chained.
        if (FindCancelException(e))
            HxUtil::ThrowChained(kErrVerifyFailed, kFile, isSigned ? 867 : 921, e);
        // The error is put in the result before the result is added, so the session shows which
        // attribute failed and why. Both statuses are set here because the caller returns at once
        // and never reaches the code that sets them at the end.
        CPropAttributes::AddError(result.GetCab(), e);
        isSigned ? session.AddSignedPropResult(result) : session.AddUnsignedPropResult(result);
        session.SetGraphStatus(kStatusTrouble);
        session.SetStatus(kStatusInvalid);
        return false;
    }
    isSigned ? session.AddSignedPropResult(result) : session.AddUnsignedPropResult(result);
    return true;
}

// An empty range gives false, so a signature without attribute results is not marked down.
bool AnyNotValid(PropIterator it, const PropIterator& end) {
    for (; !(it == end); ++it)
        if (CPropAttributes::GetStatus(it->GetCab()) != kStatusValid) return true;
    return false;
}

// A cabinet that has no flags yet reads as 0, which lets AddTrouble work on a fresh result.
uint32_t TroubleFlags(HxUtil::CCab& results) {
    return results.KnownKey("TroubleFlags") ? static_cast<uint32_t>(results.GetInt("TroubleFlags"))
                                            : 0;
}

// The old flags are read back and combined, so bits set by earlier checks stay: 0x1 with 0x10000
// added becomes 0x10001.
void AddTrouble(HxUtil::CCab& results, uint32_t bits) {
    results.PutInt("TroubleFlags", static_cast<int32_t>(TroubleFlags(results) | bits));
}

// Sets the rule's bit on every link of the chain whose certificate fails it, and on the chain.
void MarkChain(ICertChain& chain) {
    for (auto link = chain.LinksBegin(); !(link == chain.LinksEnd()); ++link) {
        // Links of another kind hold no public key certificate to parse, so the rule skips them.
        if (link->GetKind() != "PKC") continue;
        if (MeetsPolicyAlgorithmRule(HxCrypt::CCert(link->GetCertificate()))) continue;
        AddTrouble(link->GetResults(), kPolicyAlgorithmRule);
        AddTrouble(chain.GetResults(), kPolicyAlgorithmRule);
    }
}

// When the signer lists the policy and a certificate of the graph fails the rule, every chain
// is marked.
void ApplyPolicyAlgorithmRule(IDocVerSession& session, ICertGraph& graph) {
    // The signer's certificate decides whether the rule applies at all; without the policy there,
    // no link is looked at.
    if (!SigGraph::CertHasPolicy(HxCrypt::CCert(session.GetSignerCert()), RulePolicy())) return;
    for (auto chain = graph.ChainsBegin(); !(chain == graph.ChainsEnd()); ++chain) {
        for (auto link = chain->LinksBegin(); !(link == chain->LinksEnd()); ++link) {
            if (link->GetKind() != "PKC") continue;
            if (MeetsPolicyAlgorithmRule(HxCrypt::CCert(link->GetCertificate()))) continue;
            // One failing certificate is enough to start the marking. MarkChain then walks each
            // chain again and sets bits just where a certificate fails, so a chain whose
            // certificates pass keeps its flags. The return is needed because this pass has
            // already covered the whole graph.
            for (auto marked = graph.ChainsBegin(); !(marked == graph.ChainsEnd()); ++marked)
                MarkChain(*marked);
            return;
        }
    }
}

void Call(VerifyHook hook, Context& context, IDocVerSession& session) {
    if (hook) hook(context, &session);
}

ValidityStatus VerifySignature(Context& context, IPrefContext& prefs, int32_t sigKind,
                               const HxUtil::IConstMem& signatureValue,
                               HxUtil::IDataSource& signedData, const HxUtil::IConstMem& signerCert,
                               ICertSource& extraCerts, const HxUtil::CTime* time,
                               HxUtil::CCab* evidence, const VerifyHooks& hooks) {
    // The value is copied first because it is more than input to the parser: it is also the key
    // under which the record is found and later registered.
    const HxUtil::CMemBlob value(signatureValue);
    const std::unique_ptr<ISigParser> parser(SigFactory::CreateParser(sigKind, value, signedData));
    // A certificate given by the caller takes precedence over the one carried in the signature.
    const HxUtil::CMemBlob signerBytes =
        signerCert.Size() ? HxUtil::CMemBlob(signerCert) : parser->GetSignerCertificate();
    // Neither given nor carried: nothing to check the value with.
    if (signerBytes.Size() == 0) Throw(kErrNoSignature, kFile, __LINE__);

    IDocVerSession* session = context.GetActiveVerSession();
    if (!session) {
        // Without an active session one is made, stored under kVerSessionID and made active, so
        // the results can still be read from the context after the return.
        auto* created = new CDocVerSession("Doc", nullptr);
        context.AddSession(kVerSessionID, new CStoredVerSession(created));
        context.PushActiveVerSession(created);
        session = created;
    }

    std::unique_ptr<HxUtil::CTime> verificationTime;
    // The caller's time is the starting point. A stored time can replace it below, but if the
    // caller gave none, GetStoredVerificationTime returns null and the time is settled after the
    // attribute checks.
    if (time) verificationTime = std::make_unique<HxUtil::CTime>(*time);
    if (CDocVerInfo* store = session->GetSigVerInfo().Store()) {
        if (CSigVerInfo* stored = store->findInformation(value)) {
            session->SetSigVerInfo(*stored);
            if (auto storedTime = GetStoredVerificationTime(*session, value, signerBytes, time))
                verificationTime = std::move(storedTime);
        }
    }
    // This must follow SetSigVerInfo above, since the certificates are read from the store of the
    // record the session now holds.
    const std::unique_ptr<ICertSource> recorded = CertSourceFromSigVerInfo(*session);

    session->SetSigKind(sigKind);
    session->SetDataSource(&signedData);
    session->SetSignerCert(signerBytes);
    session->SetSignatureValue(value);
    session->SetPrefContext(prefs);
    const HxCrypt::CCert signer(signerBytes);

    std::vector<HxCrypt::CCert> carried;
    for (auto it = parser->GetCertificates(); !(it == parser->GetCertificatesEnd()); ++it)
        carried.emplace_back(*it);
    const SigGraph::SourcePtr inSignature = SigGraph::SequenceSource(carried);
    const SigGraph::SourcePtr sources = SigGraph::Composition(*recorded, *inSignature, &extraCerts);

    {
        std::unique_ptr<ICertGraph> built;
        // The slot has three cases. A filled slot has its graph copied and nothing is built; an
        // empty slot receives the newly built graph; with no slot the graph is built for this run
        // alone.
        if (hooks.signerGraph && *hooks.signerGraph) {
            built.reset(SigGraph::CopyBuiltGraph(**hooks.signerGraph));
        } else {
            built.reset(SigGraph::BuildGraph(context, signer, *sources));
            AddHeldAttrCertGraphs(context, *built, signer, parser->GetAttributeCertificates(),
                                  parser->GetAttributeCertificatesEnd(), *sources);
        }
        session->SetGraph(built.get());
        if (hooks.signerGraph && !*hooks.signerGraph) *hooks.signerGraph = std::move(built);
    }
    // From here on the session's graph is the one to use: built has been destroyed or moved into
    // the caller's slot.
    ICertGraph& graph = *session->GetGraph();

    // The certificate's own key is the fallback for a graph with no chains; otherwise the
    // effective key of the first chain is used.
    HxCrypt::CPublicKey key = signer.getPublicKey();
    if (!(graph.ChainsBegin() == graph.ChainsEnd()))
        key = HxCrypt::CPublicKey(SigGraph::GetEffectivePublicKey(*graph.ChainsBegin()));
    // A value that was checked before is not checked again: its status and digest are taken over,
    // and the parser's Verify is not called.
    if (hooks.checkedValue) {
        session->SetSignatureStatus(hooks.checkedValue->GetSignatureStatus());
        session->SetDigestAlgorithm(hooks.checkedValue->GetDigestAlgorithm());
    } else {
        const int32_t status = parser->Verify(key);
        // The status is stored before the digest is asked for, because that call can throw and an
        // invalid signature must still leave its status behind.
        session->SetSignatureStatus(status);
        try {
            session->SetDigestAlgorithm(parser->GetDigestAlgorithm(key));
        } catch (const HxUtil::ChainedException&) {
            // A bare value that does not open under the key names no digest: it is an invalid
            // signature, not one that could not be checked.
            if (status != kStatusInvalid) throw;
        }
    }
    Call(hooks.afterSignature, context, *session);

    // Signed attributes go first, and the first failure returns before the time, validation,
    // revocation and the registration in the store.
    for (auto it = parser->GetSignedAttributes(); !(it == parser->GetSignedAttributesEnd()); ++it)
        if (!CheckProperty(context, prefs, *session, *sources, true, *it)) return kStatusInvalid;
    if (session->GetSigVerInfo().hasTimeStamp()) {
        // The time stamp kept with the signature: whatever happens here is passed over.
        try {
            const HxUtil::CMemBlob token = session->GetSigVerInfo().getVerificationTimeStamp();
            CPropAttributes result;
            // The bare token is wrapped as an attribute value and checked as an unsigned time
            // stamp attribute, so it takes the same path as one carried in the signature.
            HxCrypt::checkAttribute(context, prefs, &graph, sources.get(), false,
                                    HxCrypt::COID(HxCrypt::OIDRow::kIdAaTimeStampToken),
                                    HxCrypt::EncodeToBlob(PKCS7AttrWrapper(token)), result);
            session->AddUnsignedPropResult(result);
        } catch (const HxUtil::ChainedException&) {
            // The signature's own checks decide; the time stamp then adds no result.
        }
    }
    for (auto it = parser->GetUnsignedAttributes(); !(it == parser->GetUnsignedAttributesEnd());
         ++it)
        if (!CheckProperty(context, prefs, *session, *sources, false, *it)) return kStatusInvalid;

    HxUtil::CTime when;
    int32_t timeKind = 0;
    // A time from the caller or the store outranks a time stamp. Kind 1 marks a time found in a
    // time stamp; kind 0 covers the rest, including the default CTime that remains when nothing is
    // found. Only kind 0 is written to the record.
    if (verificationTime)
        when = *verificationTime;
    else if (HxCrypt::findTimeStampTime(*session, when))
        timeKind = 1;
    session->SetVerificationTime(when, timeKind);
    if (timeKind == 0)
        session->GetSigVerInfo().setVerificationTime(CSigVerInfoVerificationTime(when));
    Call(hooks.afterTime, context, *session);
    // The hook may have chosen another time.
    when = session->GetVerificationTime().first;

    SigGraph::ValidateGraph(context, prefs, graph, *sources, when);
    // The rule runs after validation and adds its bit to the flags already in the results.
    ApplyPolicyAlgorithmRule(*session, graph);
    Call(hooks.afterValidation, context, *session);

    // Without a cabinet from the caller, the evidence is gathered in the graph's own results.
    HxUtil::CCab& evidenceCab = evidence ? *evidence : graph.GetResults();
    // Archived answers go in before the revocation check, which is handed this same cabinet.
    MergeArchivedRevInfo(value, *session, evidenceCab);
    for (const HxCrypt::CCert& cert : carried)
        SigGraph::AddCertToCab(evidenceCab, cert.getEncoded());
    CSigVerInfo& record = session->GetSigVerInfo();
    for (auto chain = graph.ChainsBegin(); !(chain == graph.ChainsEnd()); ++chain) {
        for (auto link = chain->LinksBegin(); !(link == chain->LinksEnd()); ++link) {
            SigGraph::AddCertToCab(evidenceCab, link->GetCertificate());
            record.internCertificate(CDocVerInfoRawCert(link->GetCertificate()));
        }
    }

    const int32_t level = GetReqRevCheck(kVerify, prefs);
    // Level 0 skips the check, yet SelectChain still gets the level and so knows that none was
    // asked for.
    if (level != 0)
        SigGraph::CheckGraphRevocation(context, prefs, *sources, graph, when, evidenceCab);
    Call(hooks.afterRevocation, context, *session);

    ValidityStatus graphStatus = SigGraph::SelectChain(graph, level);
    // Attribute results can only lower a valid graph to unknown, and only when the preferences
    // require them. With a valid signature, a valid graph and one attribute that is not valid, the
    // final status is kStatusUnknown; a graph status that is already worse is kept.
    if (graphStatus == kStatusValid && GetReqSigProp(kVerify, prefs) &&
        (AnyNotValid(session->SignedPropResultsBegin(), session->SignedPropResultsEnd()) ||
         AnyNotValid(session->UnsignedPropResultsBegin(), session->UnsignedPropResultsEnd())))
        graphStatus = kStatusUnknown;
    session->SetGraphStatus(graphStatus);
    // The signature outranks the graph: any signature status but valid makes the whole invalid,
    // even with a valid chain.
    session->SetStatus(session->GetSignatureStatus() != kStatusValid ? kStatusInvalid
                                                                     : graphStatus);
    if (record.Store()) record.registerInStore(value);
    return session->GetStatus();
}

} // namespace

// A certificate without the policy passes untested. One with it needs both a listed digest and a
// key of at least 1024 bits: SHA-256 with 1024 bits passes, SHA-256 with 1023 does not.
bool MeetsPolicyAlgorithmRule(const HxCrypt::CCert& cert) {
    if (!SigGraph::CertHasPolicy(cert, RulePolicy())) return true;
    // The digest is derived from the algorithm that signed the certificate, while the key size
    // below is that of the certificate's own key.
    const HxCrypt::CAlgorithmID digest =
        HxCrypt::makeDigestAlgorithmID(cert.getSignatureAlgorithm());
    bool accepted = false;
    for (uint32_t row : {HxCrypt::OIDRow::kSha1, HxCrypt::OIDRow::kSha256, HxCrypt::OIDRow::kSha384,
                         HxCrypt::OIDRow::kSha512})
        accepted = accepted || digest.is(row);
    return accepted && cert.getPublicKey().getKeySizeInBits() >= 1024;
}

std::unique_ptr<ICertSource> CertSourceFromSigVerInfo(IDocVerSession& session) {
    HxUtil::CCab certs;
    if (const CDocVerInfo* store = session.GetSigVerInfo().Store()) {
        uint32_t i = 0;
        // The certificates are keyed "0", "1", "2" and so on. A record without a store gives a
        // source made from an empty cabinet, so callers need no null check.
        for (const CDocVerInfoRawCert* cert : store->Certificates())
            certs.PutBinary(std::to_string(i++).c_str(), cert->Bytes());
    }
    return SigGraph::CabinetSource(certs);
}

std::unique_ptr<HxUtil::CTime> GetStoredVerificationTime(IDocVerSession& session,
                                                         const HxUtil::IConstMem& signatureValue,
                                                         const HxUtil::IConstMem& signerCert,
                                                         const HxUtil::CTime* time) {
    CDocVerInfo* store = session.GetSigVerInfo().Store();
    if (!time || !store) return nullptr;
    CSigVerInfo* record = store->findInformation(signatureValue);
    HxUtil::CTime stored;
    if (!record || !StoredTime(*record, stored)) return nullptr;
    const HxCrypt::CCert signer(signerCert);
    // The stored time must be no earlier than the requested one and lie within the signer's
    // validity, limits included. With day 10 requested and a certificate valid from day 1 to 30, a
    // stored day 12 is returned, while day 9 or day 31 gives null.
    if (stored < *time || stored < signer.getNotBefore() || signer.getNotAfter() < stored)
        return nullptr;
    return std::make_unique<HxUtil::CTime>(stored);
}

void MergeArchivedRevInfo(const HxUtil::IConstMem& signatureValue, IDocVerSession& session,
                          HxUtil::CCab& evidence) {
    CDocVerInfo* store = session.GetSigVerInfo().Store();
    CSigVerInfo* record = store ? store->findInformation(signatureValue) : nullptr;
    if (!record) return;
    for (const char* key : {"OCSP", "CRL"}) {
        // A kind with nothing archived is skipped, which leaves the gathered entries of that kind
        // as they are.
        if (!record->Cab().KnownKey(key) || record->Cab().GetCab(key).NumKeys() == 0) continue;
        // Archived entries keep their numbers and gathered ones follow, without byte-equal
        // duplicates: archived A, B and gathered B, C become "0" A, "1" B, "2" C.
        HxUtil::CCab merged(record->Cab().GetCab(key));
        if (evidence.KnownKey(key)) {
            const HxUtil::CCab gathered = evidence.GetCab(key);
            for (uint32_t i = 0; i < gathered.NumKeys(); ++i) {
                // Entries are fetched by number, so both cabinets must be keyed from "0" upward
                // without gaps; the count is then also the next free key.
                const HxUtil::CMemBlob der = gathered.GetBinary(std::to_string(i).c_str());
                bool known = false;
                for (uint32_t j = 0; j < merged.NumKeys() && !known; ++j)
                    known = HxUtil::EqualMem(merged.GetBinary(std::to_string(j).c_str()), der);
                if (!known) merged.PutBinary(std::to_string(merged.NumKeys()).c_str(), der);
            }
        }
        evidence.PutCab(key, merged);
    }
}

ValidityStatus Verify(Context& context, IPrefContext& prefs, int32_t sigKind,
                      const HxUtil::IConstMem& signatureValue, HxUtil::IDataSource& signedData,
                      const HxUtil::IConstMem& signerCert, ICertSource& extraCerts,
                      const HxUtil::CTime* time, HxUtil::CCab* evidence, const VerifyHooks& hooks) {
    try {
        return VerifySignature(context, prefs, sigKind, signatureValue, signedData, signerCert,
                               extraCerts, time, evidence, hooks);
    } catch (const HxUtil::SimpleException& e) {
        // The user's cancel reaches the caller as the integer 1.
        if (e.Code() == kUserCancelCode) throw 1;
        HxUtil::ThrowChained(kErrVerifyFailed, kFile, 1090, e.Innermost());
    } catch (const HxUtil::ChainedException& e) {
        HxUtil::ThrowChained(kErrVerifyFailed, kFile, 1090, e);
    } catch (...) {
        throw HxUtil::SimpleException(kErrVerifyFailed, kFile, 1090);
    }
}

} // namespace HxPKI
