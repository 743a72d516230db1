// Error cabinets: an exception chain described as host cabinets, and its one-line and
// multi-line texts.
//
// An error cabinet holds under "0", "1", ... one link cabinet per described link of the chain
// (the thrown exception first, then its cause, ...); a link cabinet holds under "0", "1", ...
// one entry cabinet per entry; an entry cabinet holds "name" (a text) and, when it is not
// empty, "value" (a text).  A link of a type the describer does not know adds nothing.
#pragma once
#include "CHxCab.h"
#include "CHxFile.h"
#include "CHxText.h"
#include "Errors.h"
#include "ErrorsFile.h"
#include "ErrorsRmx.h"
#include "HostFrame.h"

#include "HxCrypt/Algorithms/CryptBackend.h"
#include "HxPKI/EFSErrorException.h"
#include "HxPKI/PropAttributes.h"
#include "HxPKI/Providers/CRLRevChecker.h"
#include "HxPKI/Providers/PKCS11Module.h"
#include "HxUtil/Base.h"
#include "HxUtil/Exception.h"
#include "HxAuth/AuthException.h"
#include "ArcotCrypto/ArcotCryptoException.h"
#include "RC/SoapErrors.h"
#include "RC/CapabilityMismatch.h"

class sec_policy_error;

// Describes every link of a chain into the error cabinet it is given.
class UberExceptionVisitor : public HxUtil::CBase,
                             public HxUtil::BaseVisitor,
                             public HxUtil::Visitor<const HxUtil::ChainedException>,
                             public HxUtil::Visitor<const HxUtil::CErr>,
                             public HxUtil::Visitor<const HxUtil::SimpleException>,
                             public HxUtil::Visitor<const HxCrypt::BSafeException>,
                             public HxUtil::Visitor<const HxCrypt::CRLException>,
                             public HxUtil::Visitor<const HxCrypt::CRLDownloadException>,
                             public HxUtil::Visitor<const PKCS11::Exception>,
                             public HxUtil::Visitor<const general_error>,
                             public HxUtil::Visitor<const asraise_error>,
                             public HxUtil::Visitor<const file_error>,
                             public HxUtil::Visitor<const asfileraise_error>,
                             public HxUtil::Visitor<const rizore_error>,
                             public HxUtil::Visitor<const validation_error>,
                             public HxUtil::Visitor<const revision_error>,
                             public HxUtil::Visitor<const sec_policy_error>,
                             public HxUtil::Visitor<const Rmx::RmxException>,
                             public HxUtil::Visitor<const HxPKI::CancelException>,
                             public HxUtil::Visitor<const Qvkline::EFSErrorException>,
                             // The CRL exceptions are thrown as their implementations, which
                             // accept as themselves.
                             public HxUtil::Visitor<const HxCrypt::CRLExceptionImpl>,
                             public HxUtil::Visitor<const HxCrypt::CRLDownloadExceptionImpl>,
                             // The roaming client's exceptions.
                             public HxUtil::Visitor<const RC::SoapException>,
                             public HxUtil::Visitor<const RC::RCClientException>,
                             public HxUtil::Visitor<const RC::RCServerException>,
                             public HxUtil::Visitor<const RC::HTMLFormEnrollException>,
                             public HxUtil::Visitor<const RC::CapabilityMismatchException>,
                             // The authentication layer's exception.
                             public HxUtil::Visitor<const HxAuth::AuthException>,
                             // The soft-token store's exception.
                             public HxUtil::Visitor<const ArcotCrypto::ArcotCryptoException> {
public:
    explicit UberExceptionVisitor(CHxCab& errorCab) : errorCab_(&errorCab) {}

    void Visit(const HxUtil::ChainedException& e) override;
    void Visit(const HxUtil::CErr& e) override;
    void Visit(const HxUtil::SimpleException& e) override;
    void Visit(const HxCrypt::BSafeException& e) override;
    void Visit(const HxCrypt::CRLException& e) override;
    void Visit(const HxCrypt::CRLDownloadException& e) override;
    void Visit(const PKCS11::Exception& e) override;
    void Visit(const general_error& e) override;
    void Visit(const asraise_error& e) override;
    void Visit(const file_error& e) override;
    void Visit(const asfileraise_error& e) override;
    void Visit(const rizore_error& e) override;
    void Visit(const validation_error& e) override;
    void Visit(const revision_error& e) override;
    void Visit(const sec_policy_error& e) override;
    void Visit(const Rmx::RmxException& e) override;
    void Visit(const HxPKI::CancelException& e) override;
    void Visit(const Qvkline::EFSErrorException& e) override;
    void Visit(const RC::SoapException& e) override;
    void Visit(const RC::RCClientException& e) override;
    void Visit(const RC::RCServerException& e) override;
    void Visit(const RC::HTMLFormEnrollException& e) override;
    void Visit(const RC::CapabilityMismatchException& e) override;
    void Visit(const HxAuth::AuthException& e) override;
    void Visit(const ArcotCrypto::ArcotCryptoException& e) override;
    void Visit(const HxCrypt::CRLExceptionImpl& e) override {
        Visit(static_cast<const HxCrypt::CRLException&>(e));
    }
    void Visit(const HxCrypt::CRLDownloadExceptionImpl& e) override {
        Visit(static_cast<const HxCrypt::CRLDownloadException&>(e));
    }

    // Stores the link cabinet (which the error cabinet takes over) under its smallest free
    // number.
    void AppendErrorLink(CHxCab& link);

private:
    CHxCab* errorCab_;
};

// A new error cabinet describing e and its causes; the caller owns it.
TarvCab DescribeException(const HxUtil::ChainedException& e);
// Stores the error cabinet of e in errors under index.
void PutErrorCab(CHxCab& errors, int32_t index, const HxUtil::ChainedException& e);

// An entry named name, with value when that is not empty, under the link's smallest free
// number.
void AddErrorEntry(CHxCab& link, const CHxText& name, const CHxText& value);
// The error-code entry: the code as unsigned decimal, or as signed decimal (the form used for
// HxUtil::SimpleException codes).
void AddErrorCodeEntry(CHxCab& link, uint32_t code);
void AddSignedErrorCodeEntry(CHxCab& link, int32_t code);
// The host's own text for its code (when it has one) and the code.
void AddRaiseCodeEntries(CHxCab& link, uint32_t hostCode);
// The support entry: the source file's base name and the line; nothing without a file.
void AddSupportInfoEntry(CHxCab& link, const HxUtil::CErr& e);

// The base name of a source file: after the last '\\', '/' or ':', before the last '.'.
std::string SourceBaseName(const char* file);

// The text of an error cabinet, on one line ("[ a; b: c ] -> [ d ]") or on several; a new
// host text the caller owns.
TarvText FormatErrorCab(const CHxCab& errorCab, bool oneLine);
// DescribeException then FormatErrorCab; null when anything fails on the way.
TarvText FormatExceptionText(const HxUtil::ChainedException& e, bool oneLine);
