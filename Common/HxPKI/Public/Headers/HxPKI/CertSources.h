// Certificate sources: one certificate, the certificates of a cabinet ("0", "1", ...), a
// sequence of DER blobs, the directory providers of a context, and compositions that ask
// several sources in turn.  A single source answers with a record of its trust bits and its
// source id; a composition merges what its members answer.
//
// Compositions and the directory by-blob lookup go on past a member's failure, except for
// the user's cancel (0x10000014, or a chain holding a CancelException), which passes.
#pragma once
#include <HxPKI/CertQuery.h>
#include <HxPKI/CertSource.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Cab.h>
#include <HxUtil/Iterator.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace HxPKI {

// Whether the failure is the user's cancel.
bool IsCancel(const HxUtil::ChainedException& error);

class CertSourceFromSingleCert : public HxUtil::CBase, public ICertSource {
public:
    CertSourceFromSingleCert(const HxUtil::IConstMem& der, uint32_t trustFlags,
                             const char* sourceId);
    void FindCerts(HxUtil::MultiSession& store, const CertQuery& query, CertSink& out) override;
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     CertInfo& info) override;

private:
    HxUtil::CMemBlob bytes_;
    std::optional<HxCrypt::CCert> cert_; // decoded on first use
    uint32_t trust_;
    std::optional<std::string> id_;
    const HxCrypt::CCert& Cert();
};

class CertSourceFromJqCab : public HxUtil::CBase, public ICertSource {
public:
    CertSourceFromJqCab(const HxUtil::CCab& cab, uint32_t trustFlags, const char* sourceId);
    void FindCerts(HxUtil::MultiSession& store, const CertQuery& query, CertSink& out) override;
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     CertInfo& info) override;

private:
    HxUtil::CCab cab_;
    uint32_t trust_;
    std::optional<std::string> id_;
};

class CertSourceFromDirectories : public HxUtil::CBase, public ICertSource {
public:
    using Iter = HxUtil::CIterator<IDirectoryProvider>;
    CertSourceFromDirectories(const Iter& begin, const Iter& end) : begin_(begin), end_(end) {}
    void FindCerts(HxUtil::MultiSession& store, const CertQuery& query, CertSink& out) override;
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     CertInfo& info) override;
    void FindAttrCerts(HxUtil::MultiSession& store, const CertQuery& query, CertSink& out) override;
    bool GetAttrCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                         CertInfo& info) override;

private:
    template <class Ask> void EachProvider(Ask&& ask);

    Iter begin_, end_;
};

// A source that offers no certificates: it keeps every question of the interface base, which
// finds nothing.
class NullCertSource : public HxUtil::CBase, public ICertSource {};

// The head is borrowed; the tail is owned (a copy of the composition given).
class CertSourceComposition : public HxUtil::CBase, public ICertSource {
public:
    explicit CertSourceComposition(ICertSource& head) : head_(&head) {}
    CertSourceComposition(ICertSource& head, const CertSourceComposition& tail);
    CertSourceComposition(ICertSource& head, ICertSource& second);
    CertSourceComposition(const CertSourceComposition& other);
    CertSourceComposition& operator=(const CertSourceComposition&) = delete;

    void FindCerts(HxUtil::MultiSession& store, const CertQuery& query, CertSink& out) override;
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     CertInfo& info) override;
    void FindAttrCerts(HxUtil::MultiSession& store, const CertQuery& query, CertSink& out) override;
    bool GetAttrCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                         CertInfo& info) override;

private:
    template <class Ask> void EachMember(Ask&& ask);

    ICertSource* head_;
    std::unique_ptr<CertSourceComposition> tail_;
};

// first, then second, then third; the three are borrowed and must outlive the composition.
CertSourceComposition MakeCertSourceComposition3(ICertSource& first, ICertSource& second,
                                                 ICertSource& third);

} // namespace HxPKI

namespace HxCrypt {

// A sequence of DER certificates, answering with records of its trust bits and no id.  The
// certificates are decoded when a query reaches them.  A query led by a key identifier is
// answered from an index of subjectKeyIdentifiers (together with the certificates that show
// none), and a by-blob question from an index of encodings: the answers and their order are
// those of a walk over the whole sequence.
class CertSourceFromSequence : public HxUtil::CBase, public HxPKI::ICertSource {
public:
    CertSourceFromSequence(std::vector<HxUtil::CMemBlob> ders, uint32_t trustFlags);
    CertSourceFromSequence(const std::vector<CCert>& certs, uint32_t trustFlags);
    void FindCerts(HxUtil::MultiSession& store, const HxPKI::CertQuery& query,
                   HxPKI::CertSink& out) override;
    bool GetCertInfo(HxUtil::MultiSession& store, const HxUtil::IConstMem& der,
                     HxPKI::CertInfo& info) override;

private:
    void Index();
    const CCert& At(size_t i);

    std::vector<HxUtil::CMemBlob> ders_;
    std::vector<std::optional<CCert>> certs_;
    uint32_t trust_;
    bool indexed_ = false;
    std::map<std::string, std::vector<size_t>> bySKI_;
    std::vector<size_t> withoutSKI_;
    std::map<std::string, size_t> byDER_;
};

} // namespace HxCrypt
