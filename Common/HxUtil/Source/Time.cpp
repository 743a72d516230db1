/*
 * Wraps a host date that each CTime owns alone: copies go through Jq_TimeCopy, and the destructor
 * releases it.
 */
#include "HxUtil/Time.h"

#include "HxUtil/Text.h"
#include "Jq_TimeImpl.h"

#include <utility>

namespace HxUtil {

CTime::CTime(int64_t seconds) : date_(Jq_TimeNew(seconds)) {}
CTime::CTime(const CTime& other) : date_(Jq_TimeCopy(other.date_)) {}

CTime& CTime::operator=(const CTime& other) {
    if (this != &other) {
        // The copy is made before the old date is released, so a failure leaves this object
        // unchanged.
        CHxDate* copy = Jq_TimeCopy(other.date_);
        ReleasePtr(std::exchange(date_, copy));
    }
    return *this;
}

CTime::~CTime() {
    ReleasePtr(date_);
}

bool CTime::operator<(const CTime& other) const {
    return Jq_TimeCompare(date_, other.date_) < 0;
}

CMemBlob CTime::ToBytes(uint32_t format) const {
    CMemBlob out(0u, CMemBlob::kStep);
    Jq_TimeFormat(date_, out, format);
    return out;
}

CText CTime::ToText(uint32_t format) const {
    return CText(ToBytes(format), 12);
}

} // namespace HxUtil
