// The defaults of certificate sources: a source that holds no certificate.
#include <HxPKI/CertSource.h>

namespace HxPKI {

void ICertSource::FindCerts(HxUtil::MultiSession&, const CertQuery&, CertSink&) {}
bool ICertSource::GetCertInfo(HxUtil::MultiSession&, const HxUtil::IConstMem&, CertInfo&) {
    return false;
}
void ICertSource::FindAttrCerts(HxUtil::MultiSession&, const CertQuery&, CertSink&) {}
bool ICertSource::GetAttrCertInfo(HxUtil::MultiSession&, const HxUtil::IConstMem&, CertInfo&) {
    return false;
}

} // namespace HxPKI
