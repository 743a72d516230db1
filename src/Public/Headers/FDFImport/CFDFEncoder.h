// CFDFEncoder: the FDF being built, with the plug-in's data in the Qvk dictionary of the
// catalogue's "FDF" dictionary.  Every change first raises the Qvk dictionary's version pair
// ("V", "R") to what the content needs; a value already higher stays.  The file is written
// whole with the header "%FDF-1.2".
#pragma once
#include "CHxCab.h"
#include "CHxPathName.h"
#include "CHxText.h"
#include "CQelDoc.h"
#include "CQelObj.h"

#include <TarvDateHFT.h>

#include <cstdint>
#include <memory>

class CFDFEncoder;

// The signature an FDF is written with, made by a signing layer's SignFDF: it writes the
// document whole to path, signed over the file's byte range, or throws.
class IFDFSignature {
public:
    virtual ~IFDFSignature() = default;
    virtual void WriteSigned(CQelDoc& doc, const CHxPathName& path, const char* header) = 0;
};

class CFDFEncoder {
public:
    // Version pairs of the content.
    static constexpr int32_t kV1 = 0x20009, kR1 = 0x20004; // the first version's content
    static constexpr int32_t kV2 = 0x30009, kR2 = 0x20015; // directory settings, larger keys
    static constexpr int32_t kV3 = 0x40009, kR3 = 0x20016; // time-stamp and policy servers
    static constexpr int32_t kV4 = 0x50009, kR4 = 0x20017; // signing servers

    // A new FDF, its document made on first need and closed with this object.
    CFDFEncoder() = default;
    // The FDF of a document someone else holds (not closed here).
    explicit CFDFEncoder(TarvQelDoc doc) : doc_(doc) {}
    ~CFDFEncoder();
    CFDFEncoder(const CFDFEncoder&) = delete;
    CFDFEncoder& operator=(const CFDFEncoder&) = delete;

    TarvQelDoc Doc();
    // Makes the "FDF" and Qvk dictionaries when missing ("Type" "Qvk", "Ff" 1) and raises
    // "V" and "R" to at least v and r (0 leaves that key alone); the Qvk dictionary.
    CQelObj EnsureQvkDict(int32_t v, int32_t r);

    // what: 0 removes the request, 1 asks for certificates, 3 for directory settings (2 is
    // refused); method 1 returns by e-mail to address, 2 to the URL address.
    void SetRequest(int32_t what, int32_t method, const CHxText& address);
    // Appends a contact ("Certs" the certificates "0", "1", ..., or "CMS" a bundle, and any
    // further fields); a contact whose certificates all pass the compatibility test also gets
    // a certificates-only bundle of its first certificate.
    void AddImport(const CHxCab& contact);
    // Each stores the settings "0", "1", ... of the cabinet under its key; false for none.
    bool SetDirSettings(const CHxCab& settings);
    bool SetTimeStampSettings(const CHxCab& settings);
    bool SetKvtSettings(const CHxCab& settings);
    bool SetTqrvSettings(const CHxCab& settings);
    // An empty text removes the key.
    void SetName(const CHxText& name);
    void SetEMail(const CHxText& email);
    void SetPacketID(const CHxText& id);
    void MakePacketID();
    // The date (now when null) under the Qvk and the catalogue's "M".
    void SetModificationDate(TarvDate date);
    // Writes the whole FDF to path (the catalogue's "M" set to now first unless signed); a
    // signed FDF is written with its signature, and a failure of that leaves no "Sig" in the
    // catalogue.
    void WriteFDFFile(const CHxPathName& path);

    // The signature prepared for the FDF (null: unsigned).
    void SetSignature(std::unique_ptr<IFDFSignature> signature);
    bool IsSigned() const { return signature_ != nullptr; }
    // The catalogue's "M" set to now; the signature is finished when the file is written.
    void WriteSignedFDF();

private:
    CQelObj Root();
    bool SetSettings(const char* key, const CHxCab& settings, int32_t v, int32_t r);
    void PutText(const char* key, const CHxText& text);

    CQelDoc doc_;
    bool owned_ = false;
    std::unique_ptr<IFDFSignature> signature_;
};
