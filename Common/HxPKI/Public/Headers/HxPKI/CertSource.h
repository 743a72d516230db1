// Certificate sources: what chain building asks for issuer candidates and for the trust it
// attaches to a certificate.  The trust record (CertInfo), the query (CertQuery) and the
// sources themselves come with chain building.
#pragma once
#include <HxPKI/SPI.h>

#include <HxUtil/MemBlob.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/VirtualDestructor.h>

#include <utility>

namespace HxPKI {

class CertInfo;
class CertQuery;

using CertSink = HxUtil::IOutputIterator<std::pair<HxUtil::CMemBlob, CertInfo>>;

class ICertSource : public HxUtil::VirtualDestructor {
public:
    // Puts the DER and trust record of every certificate that matches the query.
    virtual void FindCerts(HxUtil::MultiSession& store, const CertQuery& query, CertSink& out);
    // Fills info and answers true when the source holds exactly these bytes.
    virtual bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                             CertInfo& info);
    virtual void FindAttrCerts(HxUtil::MultiSession& store, const CertQuery& query, CertSink& out);
    virtual bool GetAttrCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                                 CertInfo& info);
};

// A provider that is also a certificate source.
class IDirectoryProvider : public SPI, public ICertSource {};

} // namespace HxPKI
