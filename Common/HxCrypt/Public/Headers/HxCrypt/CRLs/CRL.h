// Certificate revocation lists as values: the bytes as given (DER, PEM labelled "X509 CRL",
// or bare Base64), decoded in two stages on first need: the outer structure (the
// to-be-signed bytes as received, the signature algorithm and value), then the
// to-be-signed fields (issuer, times, entries, extensions).  Copies share the decoded state.
// A stage that fails is not kept: every later call decodes again and fails the same way.
// DER entries are checked at the second stage but made into entry objects only when they are
// asked for, all at once or one by one: a lookup in a long list reads the serial numbers in
// place.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/Extensions/CertExtensionList.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/X509/CRL.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/PtrList.h>
#include <HxUtil/Time.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace HxCrypt {

// A stage of a CRL that could not be read (the cause is the innermost failure beneath).
constexpr uint32_t kCRLReadError = 0x21000010u;

// certificateIssuer ::= GeneralNames, the entry extension of indirect CRLs.
class CertificateIssuer : public CGeneralNames {
public:
    static constexpr uint32_t kRow = OIDRow::kCertificateIssuer;
    using CGeneralNames::CGeneralNames;
    ICodec* clone() const override { return new CertificateIssuer(*this); }
};

class CRLEntryImpl : public HxUtil::CBase, public X509::ICRLEntry {
public:
    CRLEntryImpl() = default;
    CRLEntryImpl(const CRLEntryImpl& other);
    CRLEntryImpl& operator=(const CRLEntryImpl&) = delete;

    HxUtil::CMemBlob getSerialNumber() const override { return serial_; }
    void setSerialNumber(const HxUtil::IConstMem& serial) override;
    // The current time when none was read.
    HxUtil::CTime getRevocationDate() const override;
    void setRevocationDate(const HxUtil::CTime& time) override { date_ = time; }
    X509::IExtensionCollection* getExtensions() const override {
        return &extensions_.asCollection();
    }
    ExtensionsImpl& extensions() const { return extensions_; }

private:
    HxUtil::CMemBlob serial_;
    std::optional<HxUtil::CTime> date_;
    mutable ExtensionsImpl extensions_;
};

// One revoked certificate; copies share the implementation.
class CRLEntry : public HxUtil::CBase, public HxUtil::COWPImpl<CRLEntryImpl>, public ICodec {
public:
    // Decodes at once; a malformed entry raises 0x21000005 (source "X509").
    explicit CRLEntry(const HxUtil::IConstMem& der);
    // Adopts impl.
    explicit CRLEntry(CRLEntryImpl* impl) : HxUtil::COWPImpl<CRLEntryImpl>(impl) {}
    CRLEntry(const CRLEntry& other) = default;
    CRLEntry& operator=(const CRLEntry& other) = default;

    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    CRLEntry* clone() const override { return new CRLEntry(*this); }

    // The INTEGER's two's-complement contents octets.
    HxUtil::CMemBlob getSerialNumber() const { return get()->getSerialNumber(); }
    HxUtil::CTime getRevocationDate() const { return get()->getRevocationDate(); }
    // Typed lookups keep their decoded values in the list.
    IExtensions& getExtensions() const { return get()->extensions(); }
};

class CRLImpl : public HxUtil::CBase, public X509::ICertList, public X509::ITBSCertList {
public:
    struct Outer {
        HxUtil::CMemBlob der; // the CertificateList, unwrapped from PEM or Base64
        HxUtil::CMemBlob tbs; // the tbsCertList element as received
        CAlgorithmID algorithm;
        BER::CBitString signature;
    };
    // Where an entry lies in the revokedCertificates element (offsets from its start).
    struct EntryKey {
        uint32_t start, length;             // the entry's SEQUENCE
        uint32_t serialStart, serialLength; // the serial number's contents octets
        bool certificateIssuer;             // it carries a certificateIssuer extension
    };
    struct Fields {
        CCertName issuer;
        std::optional<HxUtil::CTime> thisUpdate, nextUpdate;
        HxUtil::CMemBlob revoked; // revokedCertificates as received; empty when absent
        std::vector<EntryKey> keys; // the DER entries of revoked, found in place
        // Read at this stage when revoked is not plain DER (keys is then empty).
        HxUtil::CPtrList<CRLEntry> entries;
        bool entriesRead = false;
        ExtensionsImpl extensions;
    };

    explicit CRLImpl(const HxUtil::IConstMem& bytes);
    // The bytes only: the copy decodes again on demand.
    CRLImpl(const CRLImpl& other);
    CRLImpl& operator=(const CRLImpl&) = delete;
    ~CRLImpl() override;

    const HxUtil::CMemBlob& bytes() const { return bytes_; }
    // Each raises 0x21000010 when its stage cannot be read (a cancel passes unchanged).
    const Outer& outer() const;
    const Fields& fields() const;
    // Whether a stage has been read (for tests).
    bool hasOuter() const { return outer_ != nullptr; }
    bool hasFields() const { return fields_ != nullptr; }
    bool hasEntries() const { return fields_ && (fields_->entriesRead || entries_); }

    // The entries as objects, made on first need; an entry that cannot be read raises
    // 0x21000010, and every later call tries again.
    const HxUtil::CPtrList<CRLEntry>& entries() const;
    size_t entryCount() const;
    // Entry i's serial number is serial (contents octets), read in place.
    bool entrySerialIs(size_t i, const HxUtil::IConstMem& serial) const;
    bool entryHasCertificateIssuer(size_t i) const;
    // Entry i by itself (0x21000005 when it cannot be read).
    CRLEntry entryAt(size_t i) const;

    // X509::ICertList, as the reader fills the outer record.
    X509::ITBSCertList* getTBSCertList() const override { return const_cast<CRLImpl*>(this); }
    ICodec* getSignatureAlgorithm() const override;
    BER::CBitString getSignatureValue() const override;
    void setSignatureValue(const BER::CBitString& value) override;

    // X509::ITBSCertList, as the reader fills the fields; the writer's view is empty (the CRL
    // is written back from its bytes).
    HxUtil::IIterator<const X509::ICRLEntry>* begin() const override;
    HxUtil::IIterator<const X509::ICRLEntry>* end() const override;
    X509::ICRLEntry* add() override;
    ICodec* getSignature() const override { return getSignatureAlgorithm(); }
    X509::IName* getIssuer() const override;
    HxUtil::CTime getThisUpdate() const override;
    void setThisUpdate(const HxUtil::CTime& time) override;
    std::optional<HxUtil::CTime> getNextUpdate() const override;
    void setNextUpdate(const HxUtil::CTime& time) override;
    X509::IExtensionCollection* getExtensions() const override;
    // Keeps the revokedCertificates element and finds its DER entries in place.
    void decodeSequence(BER::CDecoder& d) override;

private:
    class NameSink;
    // The entries of a fields stage read as entry objects, in order.
    const std::vector<const CRLEntry*>& entryList() const;
    HxUtil::CMemBlob bytes_;
    mutable std::unique_ptr<Outer> outer_;
    mutable std::unique_ptr<Fields> fields_;
    // The records being read, while a stage runs.
    mutable Outer* readingOuter_ = nullptr;
    mutable Fields* readingFields_ = nullptr;
    mutable std::unique_ptr<NameSink> issuerSink_;
    mutable std::unique_ptr<HxUtil::CPtrList<CRLEntry>> entries_; // made from Fields::keys
    mutable std::vector<const CRLEntry*> entryList_;
};

class CRL : public HxUtil::CBase, public HxUtil::COWPImpl<CRLImpl>, public ICodec {
public:
    using EntryIterator = HxUtil::CIterator<const CRLEntry>;

    // Keeps a copy; decodes nothing and never fails.
    explicit CRL(const HxUtil::IConstMem& bytes);
    CRL(const CRL& other) = default;
    CRL& operator=(const CRL& other) = default;
    ~CRL() override = default;

    // The bytes given, unchanged (text stays text).
    BER::CEncoderRef encode() const override;
    // A CRL of the new bytes takes this one's place.
    void decode(const HxUtil::IConstMem& bytes) override;
    ICodec* clone() const override { return new CRL(*this); }

    const HxUtil::CMemBlob& bytes() const { return get()->bytes(); }
    // The CertificateList's DER (text input unwrapped).
    HxUtil::CMemBlob getDER() const { return get()->outer().der; }

    // The outer structure.
    HxUtil::CMemBlob getTBSEncoding() const { return get()->outer().tbs; }
    HxUtil::CMemBlob getSignature() const { return get()->outer().signature.bytes(); }
    CAlgorithmID getSignatureAlgorithm() const { return get()->outer().algorithm; }

    // The to-be-signed fields.
    CCertName getIssuer() const { return get()->fields().issuer; }
    // Write the time into out and answer true, or answer false and leave out alone.
    bool getThisUpdate(HxUtil::CTime& out) const;
    bool getNextUpdate(HxUtil::CTime& out) const;
    IExtensions& getExtensions() const;
    EntryIterator entriesBegin() const;
    EntryIterator entriesEnd() const;
    size_t entryCount() const { return get()->entryCount(); }
    bool entrySerialIs(size_t i, const HxUtil::IConstMem& serial) const { return get()->entrySerialIs(i, serial); }
    bool entryHasCertificateIssuer(size_t i) const { return get()->entryHasCertificateIssuer(i); }
    CRLEntry entryAt(size_t i) const { return get()->entryAt(i); }
};

// A CRL and where it came from: 1 carried with the signature, 2 the cache, 3 downloaded.
class CRLEx : public CRL {
public:
    CRLEx(const HxUtil::IConstMem& bytes, int32_t source) : CRL(bytes), source_(source) {}
    CRLEx(const CRL& crl, int32_t source) : CRL(crl), source_(source) {}
    CRLEx(const CRLEx& other) = default;
    CRLEx& operator=(const CRLEx& other) = default;
    ICodec* clone() const override { return new CRLEx(*this); }
    int32_t getSource() const { return source_; }

private:
    int32_t source_;
};

} // namespace HxCrypt
