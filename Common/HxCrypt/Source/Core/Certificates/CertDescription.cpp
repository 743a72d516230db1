// Certificate descriptions for logs; object-identifier arcs.
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertDescription.h>
#include <HxCrypt/Algorithms/OID.h>

#include <string>

namespace HxCrypt {

HxUtil::CText describeCertificate(const IBaseCert& cert) {
    static const char kDigits[] = "0123456789ABCDEF";
    const HxUtil::CMemBlob serial = cert.getSerialNumber();
    std::string hex;
    for (uint32_t i = 0; i < serial.Size(); ++i) {
        hex += kDigits[serial.Data()[i] >> 4];
        hex += kDigits[serial.Data()[i] & 0x0F];
    }
    HxUtil::CText text("DN: ");
    text.Append(cert.getSubject().toString());
    text.Append(HxUtil::CText((" Serial: " + hex).c_str()));
    return text;
}

bool oidWithinArc(const COID& a, const COID& arc) {
    const std::string text = a.toDotted();
    const std::string prefix = arc.toDotted();
    if (prefix.empty() || text.size() < prefix.size()) return false;
    if (text.compare(0, prefix.size(), prefix) != 0) return false;
    return text.size() == prefix.size() || text[prefix.size()] == '.';
}

} // namespace HxCrypt
