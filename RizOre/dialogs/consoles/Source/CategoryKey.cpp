#include "Consoles/SecurityConsole.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/DigestContext.h>

HxUtil::CMemBlob MakeCategoryKey(const HxUtil::IConstMem& identifier) {
    if (identifier.Size() <= 20) return HxUtil::CMemBlob(identifier);
    HxCrypt::CDigestContext sha1(HxCrypt::SHA1AlgorithmID());
    sha1.update(identifier);
    return sha1.final();
}
