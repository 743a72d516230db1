// Moments kept as the host's date record (the bytes of one TarvDateRec), as the time-stamp
// provider writes a token's time into its property result.
#pragma once
#include <HxUtil/MemBlob.h>
#include <HxUtil/Time.h>

namespace HxPKI {

HxUtil::CMemBlob TimeToRecord(const HxUtil::CTime& time);
// Bytes of another size than a record fail.
HxUtil::CTime TimeFromRecord(const HxUtil::IConstMem& record);

} // namespace HxPKI
