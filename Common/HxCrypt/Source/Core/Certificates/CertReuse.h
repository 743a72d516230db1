// The implementation of a certificate made from bytes: the one already decoded from the same
// bytes while a reuse scope is open on this thread, else a new one.
#pragma once
#include "CertImpl.h"

namespace HxCrypt {

HxUtil::COWPImpl<CCertImpl> MakeCertImpl(const HxUtil::IConstMem& bytes);

} // namespace HxCrypt
