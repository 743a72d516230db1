// The three entry operations of the PKI services.  Signing is three calls against one
// context: Sign sets the signing session up and keeps the credential's signature creator in
// the context, GetMaxSignatureSize tells the room to reserve, FinishSign makes the value
// (signed attributes, the signature, unsigned attributes such as a time stamp).  Verify checks
// any signature value (documents, CRLs, OCSP responses, time-stamp tokens) and leaves its
// statuses in the active verification session.  DecryptEnvelope opens a CMS envelope with a
// digital ID.
#pragma once
#include <HxPKI/CertGraph.h>
#include <HxPKI/CertSource.h>
#include <HxPKI/Context.h>
#include <HxPKI/Credential.h>
#include <HxPKI/Library.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Sessions.h>
#include <HxPKI/SigCreator.h>

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Cab.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Time.h>

#include <cstdint>
#include <memory>

namespace HxPKI {

constexpr uint32_t kErrVerifyFailed = 0x30000401u; // a verification that could not finish

// What the context's store keeps under kSigSessionID, kVerSessionID and kSigCreatorID: the
// object, owned.
template <class T> class CStoredSession : public HxUtil::CBase, public HxUtil::ISession {
public:
    explicit CStoredSession(T* object) : object_(object) {}
    T* Get() const { return object_.get(); }
    T* Release() { return object_.release(); }

private:
    std::unique_ptr<T> object_;
};
using CStoredSigSession = CStoredSession<IDocSigSession>;
using CStoredVerSession = CStoredSession<IDocVerSession>;
using CStoredSigCreator = CStoredSession<ISigCreator>;

using AttrCertIterator = HxUtil::CIterator<const HxUtil::CMemBlob>;

// --- signing ---

// graph: the signer's graph, or null to have it built (and handed back).  A graph whose
// revocation status is 1 fails with 0x30000200 before anything else changes.  Data must
// live until FinishSign.
void Sign(Context& context, IPrefContext& prefs, const HxCrypt::CAlgorithmID& digestAlgorithm,
          int32_t sigKind, HxUtil::IDataSource& data, const Credential& credential,
          const AttrCertIterator& attrCertsBegin, const AttrCertIterator& attrCertsEnd,
          std::unique_ptr<ICertGraph>& graph);
// Without an active signing session or a creator from Sign: 0x10000001.
uint32_t GetMaxSignatureSize(Context& context);
HxUtil::CMemBlob FinishSign(Context& context);

// Builds the signer's graph (with a sub-graph for each attribute certificate held by the
// signer), validates it now and, when a chain is path-valid and trusted and the operation's
// "ReqRevCheck" is not 0, checks its revocation into the graph's own results.
void BuildSignerGraph(Context& context, IPrefContext& prefs, Operation operation,
                      const Credential& credential, AttrCertIterator attrCertsBegin,
                      const AttrCertIterator& attrCertsEnd, std::unique_ptr<ICertGraph>& graph);
// Every link's certificate of every chain, then the graph's "Certs".
void AddGraphCertsToCreator(ISigCreator& creator, ICertGraph& graph);

// --- verification ---

// Called at its point of the verification; what it answers is ignored.
using VerifyHook = void (*)(Context& context, IDocVerSession* session);

struct VerifyHooks {
    VerifyHook afterSignature = nullptr;  // the value checked
    VerifyHook afterTime = nullptr;       // the verification time fixed
    VerifyHook afterValidation = nullptr; // chains validated, the policy rule applied
    VerifyHook afterRevocation = nullptr; // revocation checked
    // An earlier verification of the same value over the same data (a validation at another
    // time): its check of the value stands, and the signed data is not read again.
    const IDocVerSession* checkedValue = nullptr;
    // The signer's graph as built, before validation, for the verifications of one value over
    // the same sources within one validation: empty, it receives the graph this verification
    // builds; holding one, a copy of it (new chain identifiers) stands for the issuer search.
    std::unique_ptr<ICertGraph>* signerGraph = nullptr;
};

// The status of the verification (0 valid, 1 invalid, 2 unknown, 3 trouble), also left in the
// active verification session (made, stored under kVerSessionID and pushed when there is
// none).  signerCert empty: the certificate the value carries.  time null: a stored time, a
// valid time stamp's or now.  evidence null: the graph's results.  Failures are 0x30000401;
// the user's cancel throws the integer 1.
ValidityStatus Verify(Context& context, IPrefContext& prefs, int32_t sigKind,
                      const HxUtil::IConstMem& signatureValue, HxUtil::IDataSource& signedData,
                      const HxUtil::IConstMem& signerCert, ICertSource& extraCerts,
                      const HxUtil::CTime* time, HxUtil::CCab* evidence,
                      const VerifyHooks& hooks = {});

// The certificates of the store of the session's record, as a source (trust 0, no id).
std::unique_ptr<ICertSource> CertSourceFromSigVerInfo(IDocVerSession& session);
// The time kept with the signature in the store, when the caller gave a time, not earlier
// than it and within the signer certificate's validity; else null.
std::unique_ptr<HxUtil::CTime> GetStoredVerificationTime(IDocVerSession& session,
                                                         const HxUtil::IConstMem& signatureValue,
                                                         const HxUtil::IConstMem& signerCert,
                                                         const HxUtil::CTime* time);
// The stored record's "OCSP" and "CRL" lists, each joined by the evidence's entries it lacks,
// become the evidence's lists.
void MergeArchivedRevInfo(const HxUtil::IConstMem& signatureValue, IDocVerSession& session,
                          HxUtil::CCab& evidence);
// False when the certificate lists policy 1.2.840.114021.1 (or one under it) and is signed
// with a digest other than SHA-1, SHA-256, SHA-384 and SHA-512 or holds a key of fewer than
// 1024 bits.
bool MeetsPolicyAlgorithmRule(const HxCrypt::CCert& cert);

// --- envelopes ---

// The content of the envelope (the DER of a ContentInfo of EnvelopedData) for the
// credential's certificate.  Nothing is caught: an envelope for others fails with
// 0x2200000d, bytes that are not an envelope with the decoder's code.  A failure gives back
// the credential's per-operation authorization; after a success the caller gives it back.
HxUtil::CMemBlob DecryptEnvelope(const HxUtil::IConstMem& envelope, const Credential& credential);

} // namespace HxPKI
