// The certificate graph model: a graph holds candidate chains towards trust anchors, a chain
// holds links from the trust-anchor end to the certificate being validated, a link holds one
// certificate ("PKC") or attribute certificate ("AC").  Each carries a result cabinet.  The
// implementations come with chain building.
#pragma once
#include <HxUtil/Cab.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Time.h>
#include <HxUtil/VirtualDestructor.h>

namespace HxPKI {

class ICertChain;
class IChainLink;
class IRevocationVerSession;

class ICertGraph : public HxUtil::VirtualDestructor {
public:
    // A deep copy owned by the caller.
    virtual ICertGraph* Clone() const = 0;
    virtual HxUtil::CIterator<ICertChain> ChainsBegin() = 0;
    virtual HxUtil::CIterator<ICertChain> ChainsEnd() = 0;
    // A new empty chain, put first.
    virtual HxUtil::CIterator<ICertChain> AddChain() = 0;
    virtual HxUtil::CIterator<ICertGraph> SubGraphsBegin() = 0;
    virtual HxUtil::CIterator<ICertGraph> SubGraphsEnd() = 0;
    // Takes ownership of graph and appends it.
    virtual void AddSubGraph(ICertGraph* graph) = 0;
    virtual HxUtil::CCab& GetResults() = 0;
    virtual void SetValidationTime(const HxUtil::CTime& time) = 0;
    virtual HxUtil::CTime GetValidationTime() const = 0;
};

class ICertChain : public HxUtil::VirtualDestructor {
public:
    virtual HxUtil::CIterator<IChainLink> LinksBegin() = 0;
    virtual HxUtil::CIterator<IChainLink> LinksEnd() = 0;
    virtual HxUtil::CIterator<IChainLink> LinksReverseBegin() = 0;
    virtual HxUtil::CIterator<IChainLink> LinksReverseEnd() = 0;
    // A new "PKC" link at the front; the iterator is at it.
    virtual HxUtil::CIterator<IChainLink> PrependCertLink(const HxUtil::IConstMem& der) = 0;
    // A new link at the end; the (reverse) iterator is at it.
    virtual HxUtil::CIterator<IChainLink> AppendLink(const char* kind,
                                                     const HxUtil::IConstMem& der) = 0;
    virtual HxUtil::CCab& GetResults() = 0;
    virtual HxUtil::CIterator<IRevocationVerSession> RevocationSessionsBegin() = 0;
    virtual HxUtil::CIterator<IRevocationVerSession> RevocationSessionsEnd() = 0;
    // Takes ownership of session.
    virtual void AddRevocationSession(IRevocationVerSession* session) = 0;
};

class IChainLink : public HxUtil::VirtualDestructor {
public:
    virtual HxUtil::STLBasicString GetKind() const = 0;
    virtual const HxUtil::CMemBlob& GetCertificate() const = 0;
    virtual HxUtil::CCab& GetResults() = 0;
    virtual HxUtil::CIterator<IRevocationVerSession> RevocationSessionsBegin() = 0;
    virtual HxUtil::CIterator<IRevocationVerSession> RevocationSessionsEnd() = 0;
    virtual void AddRevocationSession(IRevocationVerSession* session) = 0;
};

} // namespace HxPKI
