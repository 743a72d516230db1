// The transport records and the holder of a stored failure.
#include "Transport/TransportRecords.h"

#include <algorithm>
#include <cstring>

namespace RC {

CErrDerivedFromVirtualDestructor::CErrDerivedFromVirtualDestructor(
    const HxUtil::SimpleException& error) {
    HxUtil::ChainedException* clone = HxUtil::ChainedException::CloneCause(error);
    err = dynamic_cast<HxUtil::SimpleException*>(clone);
    if (!err && clone != &HxUtil::ChainingFailure::Instance()) delete clone;
}

CErrDerivedFromVirtualDestructor::~CErrDerivedFromVirtualDestructor() {
    delete err;
}

} // namespace RC

RCSoapRequestRecord::RCSoapRequestRecord(const HxPKI::URL& url) : url(url) {}

RCSoapRequestRecord::~RCSoapRequestRecord() {
    // A request may carry a password, answers or a key: nothing of it stays behind in freed
    // memory.
    HxUtil::WipeText(body);
    for (RCHeaderPair* header : headers) HxUtil::Destroy(header);
}

void RCSoapRequestRecord::passHeaders(HxPKI::ITransport& transport) const {
    for (const RCHeaderPair* header : headers)
        if (header) transport.AddHeader(RCHeaderPair(*header));
}

void RCSoapRequestRecord::addHeader(const RCHeaderPair& header) {
    headers.reserve(headers.size() + 1);
    headers.push_back(HxUtil::HostNew<RCHeaderPair>(header));
}

RCSoapResponseRecord::~RCSoapResponseRecord() {
    // An answer may carry decrypted bytes or a key: nothing of it stays behind in freed memory.
    HxUtil::WipeText(body);
}

uint32_t RCSoapResponseRecord::Read(char* buffer, uint32_t n) {
    uint32_t left = static_cast<uint32_t>(body.size()) - readPos;
    moreData = left > n ? 1 : 0;
    uint32_t count = std::min(n, left);
    if (count) std::memcpy(buffer, body.data() + readPos, count);
    readPos += count;
    return count;
}
