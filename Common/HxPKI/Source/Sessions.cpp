// Session objects: their private parts, copies and lists.
#include <HxPKI/CertGraph.h>
#include <HxPKI/Context.h>
#include <HxPKI/Credential.h>
#include <HxPKI/Sessions.h>

#include "Internal.h"
#include "Owned.h"

#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>

namespace HxPKI {

using HxUtil::CMemBlob;
using PropList = ClonedList<IPropAttributes>;

class CBaseSessionImpl : public HxUtil::CBase {
public:
    explicit CBaseSessionImpl(const char* n) : name(n ? n : "") {}
    CBaseSessionImpl(const CBaseSessionImpl& o)
        : name(o.name), sigKind(o.sigKind), sigValue(o.sigValue),
          digestAlgorithm(o.digestAlgorithm), digest(o.digest), dataSource(o.dataSource),
          signerCert(o.signerCert), prefs(o.prefs) {
        HxUtil::ClonePtr(graph, o.graph);
    }
    CBaseSessionImpl& operator=(const CBaseSessionImpl&) = delete;
    ~CBaseSessionImpl() { delete graph; }

    HxUtil::STLBasicString name;
    int32_t sigKind = -1;
    CMemBlob sigValue;
    HxCrypt::CAlgorithmID digestAlgorithm;
    CMemBlob digest;
    HxUtil::IDataSource* dataSource = nullptr;
    CMemBlob signerCert;
    ICertGraph* graph = nullptr;
    CPrefContext prefs;
};

class CDocSigSessionImpl : public HxUtil::CBase {
public:
    CDocSigSessionImpl() = default;
    CDocSigSessionImpl(const CDocSigSessionImpl& o)
        : credential(o.credential ? std::make_unique<Credential>(*o.credential) : nullptr),
          prefs(o.prefs ? std::make_unique<CPrefContext>(*o.prefs) : nullptr),
          signedResults(o.signedResults), unsignedResults(o.unsignedResults) {}

    std::unique_ptr<Credential> credential;
    std::unique_ptr<CPrefContext> prefs;
    PropList signedResults;
    PropList unsignedResults;
};

class CDocVerSessionImpl : public HxUtil::CBase {
public:
    explicit CDocVerSessionImpl(CDocVerInfo* store) : info(store) {}
    CDocVerSessionImpl(const CDocVerSessionImpl&) = default;

    HxUtil::CTime time;
    int32_t timeKind = 0;
    CSigVerInfo info;
    ValidityStatus signatureStatus = kStatusUnknown;
    ValidityStatus graphStatus = kStatusUnknown;
    ValidityStatus status = kStatusUnknown;
    PropList signedResults;
    PropList unsignedResults;
    ClonedList<IDocVerSession> nested;
};

class CRevocationVerSessionImpl : public HxUtil::CBase {};

class CSigPropVerSessionImpl : public HxUtil::CBase {
public:
    explicit CSigPropVerSessionImpl(const char* id) : propertyID(id ? id : "") {}
    HxUtil::STLBasicString propertyID;
};

// --- base session ---

CBaseSession::CBaseSession(const char* name) : impl_(HxUtil::HostNew<CBaseSessionImpl>(name)) {}
CBaseSession::CBaseSession(const CBaseSession& other)
    : IBaseSession(), HxUtil::CBase(), impl_(HxUtil::HostNew<CBaseSessionImpl>(*other.impl_)) {}
CBaseSession::~CBaseSession() = default;

HxUtil::STLBasicString CBaseSession::GetName() const {
    return impl_->name;
}
int32_t CBaseSession::GetSigKind() const {
    return impl_->sigKind;
}
void CBaseSession::SetSigKind(int32_t kind) {
    impl_->sigKind = kind;
}
HxUtil::IDataSource* CBaseSession::GetDataSource() const {
    return impl_->dataSource;
}
void CBaseSession::SetDataSource(HxUtil::IDataSource* source) {
    impl_->dataSource = source;
}
CMemBlob CBaseSession::GetDigest() {
    CBaseSessionImpl& m = *impl_;
    if (m.digest.Size() == 0 && m.dataSource)
        m.digest = HxCrypt::digestRanges(m.digestAlgorithm, *m.dataSource);
    return m.digest;
}
void CBaseSession::SetDigest(const CMemBlob& digest) {
    impl_->digest = digest;
}
HxCrypt::CAlgorithmID CBaseSession::GetDigestAlgorithm() const {
    return impl_->digestAlgorithm;
}
void CBaseSession::SetDigestAlgorithm(const HxCrypt::CAlgorithmID& algorithm) {
    impl_->digestAlgorithm = algorithm;
}
CMemBlob CBaseSession::GetSignerCert() const {
    return impl_->signerCert;
}
void CBaseSession::SetSignerCert(const CMemBlob& der) {
    impl_->signerCert = der;
}
ICertGraph* CBaseSession::GetGraph() const {
    return impl_->graph;
}
void CBaseSession::SetGraph(const ICertGraph* graph) {
    ICertGraph* copy;
    HxUtil::ClonePtr(copy, graph);
    delete std::exchange(impl_->graph, copy);
}
CMemBlob CBaseSession::GetSignatureValue() const {
    return impl_->sigValue;
}
void CBaseSession::SetSignatureValue(const CMemBlob& value) {
    impl_->sigValue = value;
}
CPrefContext* CBaseSession::GetPrefContext() {
    return &impl_->prefs;
}
void CBaseSession::SetPrefContext(const IPrefContext& prefs) {
    CPrefContext fresh(prefs);
    impl_->prefs.Swap(fresh);
}
void CBaseSession::Swap(CBaseSession& other) noexcept {
    SwapImpl(impl_, other.impl_);
}

// --- signing session ---

CDocSigSession::CDocSigSession(const char* name, const Credential* credential)
    : CBaseSession(name), impl_(HxUtil::HostNew<CDocSigSessionImpl>()) {
    SetCredential(credential);
}
CDocSigSession::CDocSigSession(const CDocSigSession& other)
    : IBaseSession(), IDocSigSession(), CBaseSession(other),
      impl_(HxUtil::HostNew<CDocSigSessionImpl>(*other.impl_)) {}
CDocSigSession::~CDocSigSession() = default;

CPrefContext* CDocSigSession::GetPrefContext() {
    return impl_->prefs.get();
}
void CDocSigSession::SetPrefContext(const IPrefContext& prefs) {
    impl_->prefs = std::make_unique<CPrefContext>(prefs);
}
std::unique_ptr<Credential> CDocSigSession::GetCredential() const {
    return impl_->credential ? std::make_unique<Credential>(*impl_->credential) : nullptr;
}
void CDocSigSession::SetCredential(const Credential* credential) {
    impl_->credential = credential ? std::make_unique<Credential>(*credential) : nullptr;
}
PropIterator CDocSigSession::SignedPropResultsBegin() const {
    return impl_->signedResults.Begin();
}
PropIterator CDocSigSession::SignedPropResultsEnd() const {
    return impl_->signedResults.End();
}
void CDocSigSession::AddSignedPropResult(const IPropAttributes& result) {
    impl_->signedResults.AddClone(result);
}
PropIterator CDocSigSession::UnsignedPropResultsBegin() const {
    return impl_->unsignedResults.Begin();
}
PropIterator CDocSigSession::UnsignedPropResultsEnd() const {
    return impl_->unsignedResults.End();
}
void CDocSigSession::AddUnsignedPropResult(const IPropAttributes& result) {
    impl_->unsignedResults.AddClone(result);
}
void CDocSigSession::Swap(CDocSigSession& other) noexcept {
    SwapImpl(impl_, other.impl_);
}

// --- verification session ---

CDocVerSession::CDocVerSession(const char* name, CDocVerInfo* store)
    : CBaseSession(name), impl_(HxUtil::HostNew<CDocVerSessionImpl>(store)) {}
CDocVerSession::CDocVerSession(const CDocVerSession& other)
    : IBaseSession(), IDocVerSession(), CBaseSession(other),
      impl_(HxUtil::HostNew<CDocVerSessionImpl>(*other.impl_)) {}
CDocVerSession::~CDocVerSession() = default;

std::pair<HxUtil::CTime, int32_t> CDocVerSession::GetVerificationTime() const {
    return {impl_->time, impl_->timeKind};
}
void CDocVerSession::SetVerificationTime(const HxUtil::CTime& time, int32_t kind) {
    impl_->time = time;
    impl_->timeKind = kind;
}
CSigVerInfo& CDocVerSession::GetSigVerInfo() {
    return impl_->info;
}
void CDocVerSession::SetSigVerInfo(const CSigVerInfo& info) {
    impl_->info = info;
}
ValidityStatus CDocVerSession::GetSignatureStatus() const {
    return impl_->signatureStatus;
}
void CDocVerSession::SetSignatureStatus(ValidityStatus status) {
    impl_->signatureStatus = status;
}
ValidityStatus CDocVerSession::GetGraphStatus() const {
    return impl_->graphStatus;
}
void CDocVerSession::SetGraphStatus(ValidityStatus status) {
    impl_->graphStatus = status;
}
ValidityStatus CDocVerSession::GetStatus() const {
    return impl_->status;
}
void CDocVerSession::SetStatus(ValidityStatus status) {
    impl_->status = status;
}
PropIterator CDocVerSession::SignedPropResultsBegin() const {
    return impl_->signedResults.Begin();
}
PropIterator CDocVerSession::SignedPropResultsEnd() const {
    return impl_->signedResults.End();
}
void CDocVerSession::AddSignedPropResult(const IPropAttributes& result) {
    impl_->signedResults.AddClone(result);
}
void CDocVerSession::RemoveSignedPropResult(const IPropAttributes& result) {
    EraseEqualCab(impl_->signedResults, result.GetCab());
}
PropIterator CDocVerSession::UnsignedPropResultsBegin() const {
    return impl_->unsignedResults.Begin();
}
PropIterator CDocVerSession::UnsignedPropResultsEnd() const {
    return impl_->unsignedResults.End();
}
void CDocVerSession::AddUnsignedPropResult(const IPropAttributes& result) {
    impl_->unsignedResults.AddClone(result);
}
void CDocVerSession::RemoveUnsignedPropResult(const IPropAttributes& result) {
    EraseEqualCab(impl_->unsignedResults, result.GetCab());
}
VerSessionIterator CDocVerSession::NestedSessionsBegin() const {
    return impl_->nested.Begin();
}
VerSessionIterator CDocVerSession::NestedSessionsEnd() const {
    return impl_->nested.End();
}
void CDocVerSession::AddNestedSession(IDocVerSession* session) {
    impl_->nested.Add(session);
}
void CDocVerSession::Swap(CDocVerSession& other) noexcept {
    SwapImpl(impl_, other.impl_);
}

// --- revocation session ---

CRevocationVerSession::CRevocationVerSession(const char* name, CDocVerInfo* store)
    : CDocVerSession(name, store), impl_(HxUtil::HostNew<CRevocationVerSessionImpl>()) {}
CRevocationVerSession::CRevocationVerSession(const CRevocationVerSession& other)
    : IBaseSession(), IDocVerSession(), IRevocationVerSession(), CDocVerSession(other),
      impl_(HxUtil::HostNew<CRevocationVerSessionImpl>(*other.impl_)) {}
CRevocationVerSession::~CRevocationVerSession() = default;

void CRevocationVerSession::Swap(CRevocationVerSession& other) noexcept {
    SwapImpl(impl_, other.impl_);
}

// --- signature-property session ---

CSigPropVerSession::CSigPropVerSession(const char* name, const char* propertyID, CDocVerInfo* store)
    : CDocVerSession(name, store), impl_(HxUtil::HostNew<CSigPropVerSessionImpl>(propertyID)) {}
CSigPropVerSession::CSigPropVerSession(const CSigPropVerSession& other)
    : IBaseSession(), IDocVerSession(), ISigPropVerSession(), CDocVerSession(other),
      impl_(HxUtil::HostNew<CSigPropVerSessionImpl>(*other.impl_)) {}
CSigPropVerSession::~CSigPropVerSession() = default;

HxUtil::STLBasicString CSigPropVerSession::GetPropertyID() const {
    return impl_->propertyID;
}
void CSigPropVerSession::Swap(CSigPropVerSession& other) noexcept {
    SwapImpl(impl_, other.impl_);
}

// --- lookups ---

PropIterator FindPropResult(PropIterator first, const PropIterator& end,
                            const HxCrypt::COID& type) {
    for (; !(first == end); ++first) {
        try {
            HxCrypt::COID id;
            if (HxCrypt::oidFromAttributeKey(CPropAttributes::GetID(first->GetCab()), id) &&
                id == type)
                break;
        } catch (const HxUtil::ChainedException&) {
            // A result whose identifier cannot be read does not match.
        }
    }
    return first;
}

PropIterator FindUnauthResult(const IDocVerSession* session, uint32_t row) {
    if (!session) throw 1;
    return FindPropResult(session->UnsignedPropResultsBegin(), session->UnsignedPropResultsEnd(),
                          HxCrypt::COID(row));
}

PropIterator FindTimeStampResult(const IDocVerSession* session) {
    return FindUnauthResult(session, HxCrypt::OIDRow::kIdAaTimeStampToken);
}

// --- active-session holders ---

template <class T>
CActiveVerSessionHolder<T>::CActiveVerSessionHolder(Context& context, T* session)
    : HxUtil::CHolderPtr<T>(session), context_(&context) {
    // A refused push leaves the session to the holder's base, which deletes it.
    if (session) context.PushActiveVerSession(session);
}

// The innermost session is popped (handing its time stamp down); one below is taken out.
template <class T> void CActiveVerSessionHolder<T>::TakeOff() {
    T* session = this->get();
    if (!session) return;
    if (context_->GetActiveVerSession() == static_cast<IDocVerSession*>(session))
        context_->PopActiveVerSession();
    else
        context_->RemoveActiveVerSession(session);
}

template <class T> CActiveVerSessionHolder<T>::~CActiveVerSessionHolder() {
    try {
        TakeOff();
    } catch (...) {
        context_->RemoveActiveVerSession(this->get());
        LogAbsorbed("Sessions", __LINE__, "Taking a verification session off its context failed.");
    }
}

template <class T> T* CActiveVerSessionHolder<T>::Release() {
    TakeOff();
    return this->release();
}

template class CActiveVerSessionHolder<IDocVerSession>;
template class CActiveVerSessionHolder<IRevocationVerSession>;
template class CActiveVerSessionHolder<ISigPropVerSession>;

} // namespace HxPKI
