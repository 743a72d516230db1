#include <HxPKI/CertID.h>

#include <HxUtil/Exception.h>

namespace HxCrypt {

CCertID::CCertID() : impl_(HxUtil::HostNew<CCertIDImpl>()) {}

CCertID::CCertID(const ICertID& other) : impl_(HxUtil::HostNew<CCertIDImpl>(other)) {}

CCertName CCertID::getIssuer() const {
    return impl_->issuerName();
}

HxUtil::CMemBlob CCertID::getSerialNumber() const {
    const HxUtil::CMemBlob serial = impl_->getSerialNumber();
    return HxUtil::CMemBlob(serial, HxUtil::CMemBlob::kStep);
}

BER::CEncoderRef CCertID::encode() const {
    return impl_->encode();
}

void CCertID::decode(const HxUtil::IConstMem& der) {
    // Into a fresh value first: a failed read leaves this identifier and its copies alone.
    HxUtil::COWPImpl<CCertIDImpl> fresh(HxUtil::HostNew<CCertIDImpl>());
    BER::CDecoder decoder(der);
    fresh.writable()->decode(decoder);
    // One SEQUENCE and nothing after it.
    if (decoder.hasMore() || decoder.bytesLeft() != 0)
        throw HxUtil::SimpleException(0x21000003u, "CCertID", __LINE__);
    impl_ = fresh;
}

} // namespace HxCrypt
