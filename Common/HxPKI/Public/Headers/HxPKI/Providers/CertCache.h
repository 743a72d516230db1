// The certificate download cache a chain builder is given (NewChainBuilder), which the
// handler's engine implements: certificates of a directory entry or behind a URI, written to
// an output iterator.
#pragma once
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/Text.h>

namespace HxPKI {
class IPrefContext;
}
namespace HxUtil {
class MultiSession;
}

namespace HxCrypt {

using CertOutput = HxUtil::IOutputIterator<CCert>;

class ICertCache : public HxUtil::VirtualDestructor {
public:
    virtual void FetchFromDirectory(HxPKI::IPrefContext& prefs, HxUtil::MultiSession& store,
                                    const CCertName& name, CertOutput& out) = 0;
    virtual void FetchFromURI(HxPKI::IPrefContext& prefs, HxUtil::MultiSession& store,
                              const HxUtil::IConstText& uri, CertOutput& out) = 0;
};

} // namespace HxCrypt
