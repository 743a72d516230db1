/*
 * Converts between CTime and the host's date record by handing the date inside CTime to the
 * Jq_Time functions.
 */
#include "TimeRecord.h"

#include <Jq_TimeImpl.h>

namespace HxPKI {

HxUtil::CMemBlob TimeToRecord(const HxUtil::CTime& time) {
    HxUtil::CMemBlob out;
    Jq_TimeToRecord(time.Date(), out);
    return out;
}

HxUtil::CTime TimeFromRecord(const HxUtil::IConstMem& record) {
    HxUtil::CTime out;
    Jq_TimeSetFromRecord(const_cast<CHxDate*>(out.Date()), record.Data(), record.Size());
    return out;
}

} // namespace HxPKI
