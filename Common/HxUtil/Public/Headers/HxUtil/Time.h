// CTime: a moment, held as a host date of the portable time layer.  Seconds counts are
// 64-bit.
#pragma once
#include "HxUtil/Base.h"
#include "HxUtil/MemBlob.h"

#include <cstdint>

class CHxDate;

namespace HxUtil {

class CText;

class CTime : public CBase {
public:
    // 0: now; otherwise the host's reference date plus that many seconds.
    explicit CTime(int64_t seconds = 0);
    CTime(const CTime& other);
    CTime& operator=(const CTime& other);
    ~CTime();

    bool operator<(const CTime& other) const;

    // The moment written in a time format of the portable layer (23 UTCTime, 24
    // GeneralizedTime, 256 PDF date, 257 the host's date text, 260 the display text).
    CMemBlob ToBytes(uint32_t format) const;
    CText ToText(uint32_t format) const; // as UTF8String

    const CHxDate* Date() const { return date_; }

private:
    CHxDate* date_;
};

} // namespace HxUtil
