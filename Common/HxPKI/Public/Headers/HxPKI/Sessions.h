// Signing and verification sessions: the state of one signing operation or one verification
// of a signed object (a document signature, a CRL, an OCSP response, a time-stamp token) as
// the providers below the operation see it.  A context keeps stacks of active sessions; a
// verification session owns the property results it caches and the sessions attached to it.
// Copies share nothing with their source but reference-counted buffers and the data source.
#pragma once
#include <HxPKI/PrefContext.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/SigVerInfo.h>

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxUtil/Base.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/HolderPtr.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/PtrList.h>
#include <HxUtil/Time.h>

#include <memory>
#include <utility>

namespace HxCrypt {
class COID;
}

namespace HxPKI {

class Context;
class Credential;
class ICertGraph;

// Verification status: 0 valid, 1 invalid, 2 unknown, 3 trouble.
using ValidityStatus = int32_t;
constexpr ValidityStatus kStatusValid = 0;
constexpr ValidityStatus kStatusInvalid = 1;
constexpr ValidityStatus kStatusUnknown = 2;
constexpr ValidityStatus kStatusTrouble = 3;

class IBaseSession : public HxUtil::VirtualDestructor {
public:
    // A new session of the same class with copies of its parts, owned by the caller.
    virtual IBaseSession* Clone() const = 0;
    // "Doc", "CRL", "OCSP", "TSP"...
    virtual HxUtil::STLBasicString GetName() const = 0;
    virtual int32_t GetSigKind() const = 0;
    virtual void SetSigKind(int32_t kind) = 0;
    virtual HxUtil::IDataSource* GetDataSource() const = 0;
    // Not owned.
    virtual void SetDataSource(HxUtil::IDataSource* source) = 0;
    // Computed once over the data source with the digest algorithm, then kept.
    virtual HxUtil::CMemBlob GetDigest() = 0;
    virtual void SetDigest(const HxUtil::CMemBlob& digest) = 0;
    virtual HxCrypt::CAlgorithmID GetDigestAlgorithm() const = 0;
    virtual void SetDigestAlgorithm(const HxCrypt::CAlgorithmID& algorithm) = 0;
    virtual HxUtil::CMemBlob GetSignerCert() const = 0;
    virtual void SetSignerCert(const HxUtil::CMemBlob& der) = 0;
    virtual ICertGraph* GetGraph() const = 0;
    // Stores a clone (null: none) and deletes the graph held before.
    virtual void SetGraph(const ICertGraph* graph) = 0;
    virtual HxUtil::CMemBlob GetSignatureValue() const = 0;
    virtual void SetSignatureValue(const HxUtil::CMemBlob& value) = 0;
    // A verification session always has one; a signing session none until one is set.
    virtual CPrefContext* GetPrefContext() = 0;
    // Holds a clone of prefs.
    virtual void SetPrefContext(const IPrefContext& prefs) = 0;
};

class IDocSigSession : public virtual IBaseSession {
public:
    // A copy of the credential, or null.
    virtual std::unique_ptr<Credential> GetCredential() const = 0;
    virtual void SetCredential(const Credential* credential) = 0;
    virtual PropIterator SignedPropResultsBegin() const = 0;
    virtual PropIterator SignedPropResultsEnd() const = 0;
    // Stores a clone.
    virtual void AddSignedPropResult(const IPropAttributes& result) = 0;
    virtual PropIterator UnsignedPropResultsBegin() const = 0;
    virtual PropIterator UnsignedPropResultsEnd() const = 0;
    virtual void AddUnsignedPropResult(const IPropAttributes& result) = 0;
};

using VerSessionIterator = HxUtil::CIterator<class IDocVerSession>;

class IDocVerSession : public virtual IBaseSession {
public:
    // The time and its kind: 1 for the time of the signature's time stamp, 0 otherwise.
    virtual std::pair<HxUtil::CTime, int32_t> GetVerificationTime() const = 0;
    virtual void SetVerificationTime(const HxUtil::CTime& time, int32_t kind) = 0;
    virtual CSigVerInfo& GetSigVerInfo() = 0;
    virtual void SetSigVerInfo(const CSigVerInfo& info) = 0;
    virtual ValidityStatus GetSignatureStatus() const = 0;
    virtual void SetSignatureStatus(ValidityStatus status) = 0;
    virtual ValidityStatus GetGraphStatus() const = 0;
    virtual void SetGraphStatus(ValidityStatus status) = 0;
    virtual ValidityStatus GetStatus() const = 0;
    virtual void SetStatus(ValidityStatus status) = 0;
    virtual PropIterator SignedPropResultsBegin() const = 0;
    virtual PropIterator SignedPropResultsEnd() const = 0;
    virtual void AddSignedPropResult(const IPropAttributes& result) = 0;
    // Deletes every stored result whose cabinet equals result's.
    virtual void RemoveSignedPropResult(const IPropAttributes& result) = 0;
    virtual PropIterator UnsignedPropResultsBegin() const = 0;
    virtual PropIterator UnsignedPropResultsEnd() const = 0;
    virtual void AddUnsignedPropResult(const IPropAttributes& result) = 0;
    virtual void RemoveUnsignedPropResult(const IPropAttributes& result) = 0;
    virtual VerSessionIterator NestedSessionsBegin() const = 0;
    virtual VerSessionIterator NestedSessionsEnd() const = 0;
    // Takes ownership of session.
    virtual void AddNestedSession(IDocVerSession* session) = 0;
};

// Verifies revocation data (a CRL's or an OCSP response's signature).
class IRevocationVerSession : public virtual IDocVerSession {};

// Verifies one signature property (a time-stamp token).
class ISigPropVerSession : public virtual IDocVerSession {
public:
    virtual HxUtil::STLBasicString GetPropertyID() const = 0;
};

class CBaseSessionImpl;
class CDocSigSessionImpl;
class CDocVerSessionImpl;
class CRevocationVerSessionImpl;
class CSigPropVerSessionImpl;

class CBaseSession : public HxUtil::CBase, public virtual IBaseSession {
public:
    explicit CBaseSession(const char* name);
    CBaseSession(const CBaseSession& other);
    CBaseSession& operator=(const CBaseSession&) = delete;
    ~CBaseSession() override;

    IBaseSession* Clone() const override { return new CBaseSession(*this); }
    HxUtil::STLBasicString GetName() const override;
    int32_t GetSigKind() const override;
    void SetSigKind(int32_t kind) override;
    HxUtil::IDataSource* GetDataSource() const override;
    void SetDataSource(HxUtil::IDataSource* source) override;
    HxUtil::CMemBlob GetDigest() override;
    void SetDigest(const HxUtil::CMemBlob& digest) override;
    HxCrypt::CAlgorithmID GetDigestAlgorithm() const override;
    void SetDigestAlgorithm(const HxCrypt::CAlgorithmID& algorithm) override;
    HxUtil::CMemBlob GetSignerCert() const override;
    void SetSignerCert(const HxUtil::CMemBlob& der) override;
    ICertGraph* GetGraph() const override;
    void SetGraph(const ICertGraph* graph) override;
    HxUtil::CMemBlob GetSignatureValue() const override;
    void SetSignatureValue(const HxUtil::CMemBlob& value) override;
    CPrefContext* GetPrefContext() override;
    void SetPrefContext(const IPrefContext& prefs) override;

    // Exchanges this level's part only.
    virtual void Swap(CBaseSession& other) noexcept;

private:
    HxUtil::PImpl<CBaseSessionImpl> impl_;
};

class CDocSigSession : public virtual IDocSigSession, public CBaseSession {
public:
    // credential may be null.
    CDocSigSession(const char* name, const Credential* credential);
    CDocSigSession(const CDocSigSession& other);
    ~CDocSigSession() override;

    IBaseSession* Clone() const override { return new CDocSigSession(*this); }
    CPrefContext* GetPrefContext() override;
    void SetPrefContext(const IPrefContext& prefs) override;
    std::unique_ptr<Credential> GetCredential() const override;
    void SetCredential(const Credential* credential) override;
    PropIterator SignedPropResultsBegin() const override;
    PropIterator SignedPropResultsEnd() const override;
    void AddSignedPropResult(const IPropAttributes& result) override;
    PropIterator UnsignedPropResultsBegin() const override;
    PropIterator UnsignedPropResultsEnd() const override;
    void AddUnsignedPropResult(const IPropAttributes& result) override;

    virtual void Swap(CDocSigSession& other) noexcept;

private:
    HxUtil::PImpl<CDocSigSessionImpl> impl_;
};

class CDocVerSession : public virtual IDocVerSession, public CBaseSession {
public:
    // store: the document's verification store, or null.
    CDocVerSession(const char* name, CDocVerInfo* store);
    CDocVerSession(const CDocVerSession& other);
    ~CDocVerSession() override;

    IBaseSession* Clone() const override { return new CDocVerSession(*this); }
    std::pair<HxUtil::CTime, int32_t> GetVerificationTime() const override;
    void SetVerificationTime(const HxUtil::CTime& time, int32_t kind) override;
    CSigVerInfo& GetSigVerInfo() override;
    void SetSigVerInfo(const CSigVerInfo& info) override;
    ValidityStatus GetSignatureStatus() const override;
    void SetSignatureStatus(ValidityStatus status) override;
    ValidityStatus GetGraphStatus() const override;
    void SetGraphStatus(ValidityStatus status) override;
    ValidityStatus GetStatus() const override;
    void SetStatus(ValidityStatus status) override;
    PropIterator SignedPropResultsBegin() const override;
    PropIterator SignedPropResultsEnd() const override;
    void AddSignedPropResult(const IPropAttributes& result) override;
    void RemoveSignedPropResult(const IPropAttributes& result) override;
    PropIterator UnsignedPropResultsBegin() const override;
    PropIterator UnsignedPropResultsEnd() const override;
    void AddUnsignedPropResult(const IPropAttributes& result) override;
    void RemoveUnsignedPropResult(const IPropAttributes& result) override;
    VerSessionIterator NestedSessionsBegin() const override;
    VerSessionIterator NestedSessionsEnd() const override;
    void AddNestedSession(IDocVerSession* session) override;

    virtual void Swap(CDocVerSession& other) noexcept;

private:
    HxUtil::PImpl<CDocVerSessionImpl> impl_;
};

class CRevocationVerSession : public virtual IRevocationVerSession, public CDocVerSession {
public:
    CRevocationVerSession(const char* name, CDocVerInfo* store);
    CRevocationVerSession(const CRevocationVerSession& other);
    ~CRevocationVerSession() override;

    IBaseSession* Clone() const override { return new CRevocationVerSession(*this); }

    virtual void Swap(CRevocationVerSession& other) noexcept;

private:
    // Empty: this level adds nothing to a verification session.
    HxUtil::PImpl<CRevocationVerSessionImpl> impl_;
};

class CSigPropVerSession : public virtual ISigPropVerSession, public CDocVerSession {
public:
    CSigPropVerSession(const char* name, const char* propertyID, CDocVerInfo* store);
    CSigPropVerSession(const CSigPropVerSession& other);
    ~CSigPropVerSession() override;

    IBaseSession* Clone() const override { return new CSigPropVerSession(*this); }
    HxUtil::STLBasicString GetPropertyID() const override;

    virtual void Swap(CSigPropVerSession& other) noexcept;

private:
    HxUtil::PImpl<CSigPropVerSessionImpl> impl_;
};

// The first unsigned property result of the session whose "ID" names the identifier of that
// table row, or the end.  A null session throws the integer 1.
PropIterator FindUnauthResult(const IDocVerSession* session, uint32_t row);
PropIterator FindTimeStampResult(const IDocVerSession* session);
// The first result of the range whose "ID" is a dotted identifier equal to type.
PropIterator FindPropResult(PropIterator first, const PropIterator& end, const HxCrypt::COID& type);

// Holds an owned verification session as the context's active one: the constructor pushes
// it (a refused push deletes the session and passes the failure on), the destructor takes it
// off the context's stack, wherever it sits, and deletes it.
template <class T> class CActiveVerSessionHolder : public HxUtil::CHolderPtr<T> {
public:
    CActiveVerSessionHolder(Context& context, T* session);
    ~CActiveVerSessionHolder();
    CActiveVerSessionHolder(const CActiveVerSessionHolder&) = delete;
    CActiveVerSessionHolder& operator=(const CActiveVerSessionHolder&) = delete;

    // Hands the session to the caller, taken off the context's stack first, wherever it sits.
    T* Release();

private:
    void TakeOff();

    Context* context_;
};

extern template class CActiveVerSessionHolder<IDocVerSession>;
extern template class CActiveVerSessionHolder<IRevocationVerSession>;
extern template class CActiveVerSessionHolder<ISigPropVerSession>;

} // namespace HxPKI
