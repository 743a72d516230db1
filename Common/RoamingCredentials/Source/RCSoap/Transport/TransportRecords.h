// The records a SOAP call travels in: the request gSOAP writes, the answer it reads, and the
// holder of a failed exchange that a session keeps.
#pragma once
#include <HxPKI/Library.h>
#include <HxPKI/MultiSession.h>
#include <HxPKI/URL.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/Exception.h>
#include <HxUtil/WipedString.h>
#include <HxUtil/PtrList.h>
#include <HxUtil/VirtualDestructor.h>

#include <cstdint>
#include <utility>

namespace RC {

class RCReqRespRecord : public HxUtil::CBase {
public:
    RCReqRespRecord() = default;
    RCReqRespRecord(const RCReqRespRecord&) = delete;
    RCReqRespRecord& operator=(const RCReqRespRecord&) = delete;
    virtual ~RCReqRespRecord() = default;
};

// The failure of an exchange, owned by the session it is stored in.
class CErrDerivedFromVirtualDestructor : public HxUtil::CBase, public HxUtil::ISession {
public:
    explicit CErrDerivedFromVirtualDestructor(const HxUtil::SimpleException& error);
    ~CErrDerivedFromVirtualDestructor() override;
    CErrDerivedFromVirtualDestructor(const CErrDerivedFromVirtualDestructor&) = delete;
    CErrDerivedFromVirtualDestructor& operator=(const CErrDerivedFromVirtualDestructor&) = delete;

    HxUtil::SimpleException* err = nullptr;
};

// The session key of a stored failure.
inline constexpr const char* kStoredFailureKey = "Orvane_HxPKI_CErr";

} // namespace RC

using RCHeaderPair = std::pair<HxUtil::STLBasicString, HxUtil::STLBasicString>;

class RCSoapRequestRecord : public RC::RCReqRespRecord {
public:
    explicit RCSoapRequestRecord(const HxPKI::URL& url);
    ~RCSoapRequestRecord() override;

    void addHeader(const RCHeaderPair& header);
    // Hands every recorded header, first to last, to the transport's header operation (the
    // HTTP transport writes its own and ignores them).
    void passHeaders(HxPKI::ITransport& transport) const;
    uint32_t HeaderCount() const { return static_cast<uint32_t>(headers.size()); }

    HxPKI::URL url;
    HxUtil::STLVector<RCHeaderPair*> headers;
    HxUtil::WipedString body;
};

class RCSoapResponseRecord : public RC::RCReqRespRecord {
public:
    RCSoapResponseRecord() = default;
    ~RCSoapResponseRecord() override;
    // Hands up to n bytes to buffer; the count handed.
    uint32_t Read(char* buffer, uint32_t n);

    HxUtil::WipedString body;
    int32_t moreData = 0;
    uint32_t readPos = 0;
};
