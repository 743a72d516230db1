// The CMS structure codecs over plain implementations of their accessors: openssl-made signed,
// streamed, detached, enveloped and certificates-only messages read as asn1crypto reads them
// and write back byte for byte; versions, optional fields and failure codes.
#include "ASN1/CodecGuard.h"
#include "Asn1TestSupport.h"
#include "VectorsTests.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/PKCS7/CMSStructures.h>
#include <HxCrypt/Certificates/TVPair.h>

#include <string>
#include <vector>

using asn1test::Bytes;
using asn1test::FailureOf;
using asn1test::Hex;
using HxCrypt::COID;
using HxUtil::CMemBlob;
using vectors::Compact;

namespace {

// The elements of an owning list, in order.
template <class T> const HxUtil::CPtrList<T>& List(const HxUtil::CPtrList<T>& list) {
    // Deduction picks the CPtrList base of the collection passed in, so a loop sees pointers to
    // the concrete Signer or Recipient and can read their plain fields, which the interfaces do
    // not offer. The result refers to the argument and must not outlive it.
    return list;
}

// One element of the given tag around the body (short-form length).
std::string Tlv(const std::string& tag, const std::string& body) {
    // The body may hold at most 127 bytes, because the length goes out as one octet. Tag 30 with
    // body "02 01 07" gives "30 03 02 01 07"; an empty body gives just "31 00", with no trailing
    // space.
    const CMemBlob bytes = Bytes(body);
    const uint8_t length = static_cast<uint8_t>(bytes.Size());
    return tag + " " + Hex(CMemBlob(&length, 1)) + (bytes.Size() ? " " + Hex(bytes) : "");
}

std::string Cms(const std::string& name) {
    return asn1test::TestData("cms/" + name);
}

// Serial octets as asn1crypto prints the number: no sign octet.
std::string SerialHex(const CMemBlob& serial) {
    std::string hex = Compact(Hex(serial));
    // Stops at two digits, so 0085 becomes 85 while a serial of zero stays 00 and does not vanish.
    while (hex.size() > 2 && hex.compare(0, 2, "00") == 0)
        hex.erase(0, 2);
    return hex;
}

// The issuer is mutable because the const getter hands out a plain pointer to it, through which
// decoding fills the member in place. The pointer belongs to this struct and dies with it.
struct IssuerSerial : PKCS7::IIssuerAndSerialNumber {
    mutable HxCrypt::CCertNameImpl issuer;
    CMemBlob serial;
    X509::IName* getIssuer() const override { return &issuer; }
    CMemBlob getSerialNumber() const override { return serial; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serial = CMemBlob(s); }
};

// Storage alone: encode() and decode() are inherited and reach the fields through these virtual
// getters and setters. A test can therefore change one getter in a subclass and leave the codec as
// it is.
struct Signer : PKCS7::ISignerInfo {
    mutable IssuerSerial sid;
    mutable HxCrypt::CAlgorithmID digest, signatureAlgorithm;
    mutable HxCrypt::CTVPairSet signedAttrs, unsignedAttrs;
    CMemBlob signature;
    PKCS7::IIssuerAndSerialNumber* getIssuerAndSerialNumber() const override { return &sid; }
    HxCrypt::ICodec* getDigestAlgorithm() const override { return &digest; }
    ASN1::ITypeValuePairSet* getAuthenticatedAttributes() const override {
        return &signedAttrs.asTypeValuePairSet();
    }
    HxCrypt::ICodec* getDigestEncryptionAlgorithm() const override { return &signatureAlgorithm; }
    CMemBlob getEncryptedDigest() const override { return signature; }
    void setEncryptedDigest(const HxUtil::IConstMem& d) override { signature = CMemBlob(d); }
    ASN1::ITypeValuePairSet* getUnauthenticatedAttributes() const override {
        return &unsignedAttrs.asTypeValuePairSet();
    }
};

struct SignedData : PKCS7::ISignedData {
    long version = 1;
    mutable HxCrypt::CAlgorithmIDCollection digests;
    // Starts as the plain data type, so an untouched SignedData can be encoded at once; its
    // content info is then the type OID with nothing after it.
    mutable HxCrypt::CMSContentInfoImpl content{COID(HxCrypt::OIDRow::kData),
                                                new HxCrypt::CMSData()};
    // Held as CAnything, so a test can put an arbitrary element such as 30 03 02 01 07 in the
    // place of a real certificate.
    mutable HxCrypt::CCollectionOf<HxCrypt::CAnything, ASN1::IAnything> certs, crls;
    mutable HxCrypt::CCollectionOf<Signer, PKCS7::ISignerInfo> signers;

    long getVersion() const override { return version; }
    void setVersion(long v) override { version = v; }
    ASN1::ICollectionOf<ASN1::ITypeValuePair>* getDigestAlgorithms() const override {
        return &digests;
    }
    ASN1::ITypeValuePair* getContentInfo() const override { return &content.asTypeValuePair(); }
    ASN1::ICollectionOf<ASN1::IAnything>* getCertificates() const override { return &certs; }
    ASN1::ICollectionOf<ASN1::IAnything>* getCRLs() const override { return &crls; }
    ASN1::ICollectionOf<PKCS7::ISignerInfo>* getSignerInfos() const override { return &signers; }
    // Walks the list from its start, so i must be below signers.size(). The first star yields the
    // stored pointer, the second the Signer itself.
    const Signer& signer(size_t i) const { return **std::next(List(signers).begin(), long(i)); }
};

// An empty content blob stands for an absent encryptedContent field, both after reading and when
// writing.
struct ContentEncryption : PKCS7::IEncryptedContentInfo {
    COID type;
    mutable HxCrypt::CAlgorithmID algorithm;
    CMemBlob content;
    COID getContentType() const override { return type; }
    void setContentType(const COID& t) override { type = t; }
    HxCrypt::ICodec* getContentEncryptionAlgorithm() const override { return &algorithm; }
    CMemBlob getEncryptedContent() const override { return content; }
    void setEncryptedContent(const HxUtil::IConstMem& c) override { content = CMemBlob(c); }
};

struct Recipient : PKCS7::IRecipientInfo {
    mutable IssuerSerial rid;
    mutable HxCrypt::CAlgorithmID algorithm;
    CMemBlob key;
    PKCS7::IIssuerAndSerialNumber* getIssuerAndSerialNumber() const override { return &rid; }
    HxCrypt::ICodec* getKeyEncryptionAlgorithm() const override { return &algorithm; }
    CMemBlob getEncryptedKey() const override { return key; }
    void setEncryptedKey(const HxUtil::IConstMem& k) override { key = CMemBlob(k); }
};

// Unlike SignedData, this has no version member to inspect or set.
struct EnvelopedData : PKCS7::IEnvelopedData {
    mutable HxCrypt::CCollectionOf<Recipient, PKCS7::IRecipientInfo> recipients;
    mutable ContentEncryption eci;
    ASN1::ICollectionOf<PKCS7::IRecipientInfo>* getRecipientInfos() const override {
        return &recipients;
    }
    PKCS7::IEncryptedContentInfo* getEncryptedContentInfo() const override { return &eci; }
};

// ContentInfo around a structure: reads the type and the [0] EXPLICIT content.
template <class S> COID ReadContentInfo(S& s, const HxUtil::IConstMem& der) {
    // The begin and end calls must nest: the [0] wrapper is closed before the outer sequence. The
    // structure decodes itself from the same decoder in between, so it has to consume exactly its
    // own element.
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    const COID type = d.readOID();
    d.beginConstructed(BER::kContext, 0);
    s.decode(d);
    d.endConstructed(BER::kContext, 0);
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
    return type;
}

template <class S> CMemBlob WriteContentInfo(const S& s, const COID& type) {
    // Mirrors ReadContentInfo: the OID, then the structure inside an explicit [0]. The caller
    // passes the type it got from reading, so the output can be compared with the input byte for
    // byte.
    return BER::encodeToBlob(BER::newFlatSequence(
        {BER::newOIDEncoder(type), BER::newExplicitTagger(s.encode(), 0, BER::kContext)}));
}

// Encodes the bare structure without the ContentInfo wrapper, as Read expects it, so short hex
// literals can serve as both input and expected output.
template <class S> std::string Written(const S& s) {
    return Hex(BER::encodeToBlob(s.encode()));
}
template <class S> void Read(S& s, const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    s.decode(d);
}

// The same facts asn1crypto prints, taken from the decoded values.
std::vector<std::string> Facts(const COID& type, const SignedData* sd, const EnvelopedData* ed) {
    // Pass one of the two structures and null for the other, whose lines are then left out. The
    // wording of each line has to match what describe_cms.py prints, since the two lists are
    // compared as text.
    std::vector<std::string> out{"type " + type.toDotted()};
    if (sd) {
        out.push_back("version " + std::to_string(sd->version));
        for (const HxCrypt::CAlgorithmID* a : List(sd->digests))
            out.push_back("digest " + a->getType().toDotted());
        out.push_back("certificates " + std::to_string(sd->certs.size()));
        out.push_back("crls " + std::to_string(sd->crls.size()));
        for (size_t i = 0; i < sd->signers.size(); ++i) {
            const Signer& s = sd->signer(i);
            out.push_back("signer " + SerialHex(s.sid.serial) + " " + Compact(Hex(s.signature)));
            // asn1crypto lists the attributes in input order, the set keeps them by type.
            std::vector<std::string> attrs;
            // Takes the attribute types and leaves out their values, which the byte comparison in
            // the round-trip test covers.
            for (const auto& [oid, value] : s.signedAttrs.entries())
                attrs.push_back("signed " + oid.toDotted());
            out.insert(out.end(), attrs.begin(), attrs.end());
        }
    }
    if (ed) {
        for (const Recipient* r : List(ed->recipients))
            out.push_back("recipient " + SerialHex(r->rid.serial) + " " + Compact(Hex(r->key)));
        out.push_back("content " + ed->eci.type.toDotted() + " " +
                      ed->eci.algorithm.getType().toDotted() + " " + Compact(Hex(ed->eci.content)));
    }
    return out;
}

// Works on its own copy. Sorting both sides removes differences of order but keeps duplicates, so
// a fact missing or printed twice still fails the comparison.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// An algorithm identifier whose encoder reports the user's cancel.
struct CancellingAlgorithm : HxCrypt::CAlgorithmID {
    BER::CEncoderRef encode() const override {
        // Thrown while the encoder tree is being built, before there is anything for encodeToBlob
        // to turn into bytes.
        throw HxUtil::SimpleException(ASN1::kCancelCode, "test", 1);
    }
};

class CmsStructureTest : public asn1test::HostTest {};

TEST_F(CmsStructureTest, OpensslMessagesReadAsAsn1cryptoAndWriteBackByteForByte) {
    for (const char* name : {"signed.der", "signed_detached.der", "signed_noattr.der",
                             "certs_only.der", "enveloped.der"}) {
        SCOPED_TRACE(name);
        const CMemBlob der = asn1test::FileBytes(Cms(name));
        // A failure here leaves the whole test, not just this pass of the loop, so the names after
        // it are not tried.
        ASSERT_GT(der.Size(), 0u);
        // A separate decoder looks at the type OID first, because the structure to decode into
        // must be chosen beforehand. ReadContentInfo then starts again from the first byte.
        BER::CDecoder peek(der);
        peek.beginConstructed(BER::kUniversal, BER::kTagSequence);
        // This OID is envelopedData. Whatever else turns up is read as SignedData, including the
        // message that carries just certificates.
        const bool enveloped = peek.readOID() == COID::fromDotted("1.2.840.113549.1.7.3");
        std::vector<std::string> facts;
        CMemBlob again;
        if (enveloped) {
            EnvelopedData ed;
            const COID type = ReadContentInfo(ed, der);
            facts = Facts(type, nullptr, &ed);
            again = WriteContentInfo(ed, type);
        } else {
            SignedData sd;
            const COID type = ReadContentInfo(sd, der);
            facts = Facts(type, &sd, nullptr);
            again = WriteContentInfo(sd, type);
        }
        // Covers what the facts leave out, such as issuer names, certificate bytes and attribute
        // values.
        EXPECT_EQ(Hex(again), Hex(der));
        EXPECT_EQ(Sorted(facts), Sorted(asn1test::Run("/usr/bin/python3 " + Cms("describe_cms.py") +
                                                      " " + Cms(name))));
    }
}

TEST_F(CmsStructureTest, StreamedMessageIsWrittenBackAsTheDerOfTheSameMessage) {
    // Without signed attributes openssl's plain and streamed output carry the same signature.
    SignedData sd;
    const COID type = ReadContentInfo(sd, asn1test::FileBytes(Cms("signed_stream.ber")));
    ASSERT_EQ(sd.signers.size(), 1u);
    // The expected file is the plain DER message, not the input: reading joins the streamed
    // pieces, and writing uses definite lengths.
    EXPECT_EQ(Hex(WriteContentInfo(sd, type)), Hex(asn1test::FileBytes(Cms("signed_noattr.der"))));
}

// Every truncation and every single-byte change of a real message either decodes or fails
// with a code; nothing else escapes and nothing reads out of bounds.
TEST_F(CmsStructureTest, DamagedMessagesFailWithACode) {
    const CMemBlob der = asn1test::FileBytes(Cms("signed.der"));
    const auto attempt = [](const CMemBlob& bytes) {
        // A fresh object for each attempt keeps fields left by a failed decode out of the next
        // one. A decode that succeeds is fine too, as a changed signature byte still leaves a
        // well-formed message. An exception of another type is not caught here and fails the test.
        SignedData sd;
        try {
            ReadContentInfo(sd, bytes);
        } catch (const HxUtil::SimpleException& e) {
            EXPECT_NE(e.Code(), 0u);
        }
    };
    // Tries the prefixes of 0, 3, 6 and so on bytes, starting with empty input and stopping short
    // of the full message.
    for (uint32_t n = 0; n < der.Size(); n += 3)
        attempt(CMemBlob(der.Data(), n));
    for (uint32_t i = 0; i < der.Size(); i += 2) {
        std::vector<uint8_t> bytes(der.Data(), der.Data() + der.Size());
        // XOR with a non-zero value is sure to change the byte: a leading 30 becomes 95. The copy
        // is made anew each time, so exactly one byte differs from the real message.
        bytes[i] ^= 0xA5;
        attempt(CMemBlob(bytes.data(), uint32_t(bytes.size())));
    }
}

TEST_F(CmsStructureTest, SignedDataWithoutSignersWritesPlainDataAndEmptySets) {
    SignedData sd;
    // The type is set to signedData, yet the expected bytes end the OID in 07 01: without signers
    // the content info is written as plain data.
    sd.content.setType(COID::fromDotted("1.2.840.113549.1.7.2"));
    HxCrypt::CAnything cert(Bytes("30 03 02 01 07"));
    // The list owns its elements, so each entry needs its own allocation. The two equal
    // certificates appear once in the output, as A0 05 30 03 02 01 07.
    sd.certs.push_back(new HxCrypt::CAnything(cert));
    sd.certs.push_back(new HxCrypt::CAnything(cert));
    EXPECT_EQ(Written(sd), "30 1B 02 01 01 31 00 30 0B 06 09 2A 86 48 86 F7 0D 01 07 01 "
                           "A0 05 30 03 02 01 07 31 00");
    SignedData bare;
    // With no certificates the [0] field disappears, while the digest and signer sets stay as 31
    // 00. The length is 3 + 2 + 13 + 2 = 20, or 14 in hex.
    EXPECT_EQ(Written(bare), "30 14 02 01 01 31 00 30 0B 06 09 2A 86 48 86 F7 0D 01 07 01 31 00");
}

TEST_F(CmsStructureTest, SignedDataVersions) {
    // What follows the version: an empty digest set, a data content info without content, and an
    // empty signer set.
    const std::string tail = "31 00 30 0B 06 09 2A 86 48 86 F7 0D 01 07 01 31 00";
    for (int v : {1, 2, 3}) {
        SignedData sd;
        const std::string der = Tlv("30", "02 01 0" + std::to_string(v) + " " + tail);
        Read(sd, Bytes(der));
        EXPECT_EQ(sd.version, v);
        EXPECT_EQ(Written(sd), der);
    }
    for (int v : {0, 4, 5}) {
        SignedData sd;
        const auto f = FailureOf(
            [&] { Read(sd, Bytes(Tlv("30", "02 01 0" + std::to_string(v) + " " + tail))); });
        // The outer code names the layer that failed and the cause keeps the reason, so a bad
        // version can be told apart from malformed input.
        EXPECT_EQ(f.code, PKCS7::kDecodeError) << v;
        EXPECT_EQ(f.file, "PKCS7");
        EXPECT_EQ(f.causeCode, ASN1::kVersionError) << v;
    }
    SignedData four;
    four.version = 4;
    // The version is checked on writing as well, with the same cause under the encode code.
    const auto f = FailureOf([&] { four.encode(); });
    EXPECT_EQ(f.code, PKCS7::kEncodeError);
    EXPECT_EQ(f.causeCode, ASN1::kVersionError);
    // One element too many after the signer infos.
    SignedData extra;
    const auto g = FailureOf([&] { Read(extra, Bytes(Tlv("30", "02 01 01 " + tail + " 05 00"))); });
    EXPECT_EQ(g.code, PKCS7::kDecodeError);
    EXPECT_EQ(g.causeCode, BER::kDecodeError);
}

// A SignerInfo around the given middle: issuer "CN=A", serial 00 85.
std::string SignerInfoHex(const std::string& version, const std::string& middle) {
    // The middle falls between the digest algorithm and the signature algorithm, where the [0]
    // signed attributes belong. An empty middle leaves a double space, which Tlv removes by
    // parsing the text and printing it again; without that the comparison with Written would fail.
    return Tlv("30", "02 01 " + version +
                         " 30 12 30 0C 31 0A 30 08 06 03 55 04 03 0C 01 41 02 02 00 85"
                         " 30 07 06 05 2B 0E 03 02 1A " +
                         middle + " 30 03 06 01 2A 04 02 AB CD");
}

TEST_F(CmsStructureTest, SignerInfoFields) {
    // No attribute sets: the signature algorithm follows the digest algorithm.
    Signer plain;
    const std::string bare = SignerInfoHex("01", "");
    Read(plain, Bytes(bare));
    EXPECT_EQ(Compact(Hex(plain.sid.serial)), "0085"); // the redundant octet is kept
    EXPECT_EQ(Written(plain), bare);
    // Attributes out of DER order are written sorted.
    Signer attrs;
    Read(attrs,
         Bytes(SignerInfoHex("01", "A0 12 30 07 06 01 2B 31 02 05 00 30 07 06 01 2A 31 02 05 00")));
    EXPECT_EQ(attrs.signedAttrs.size(), 2u);
    // Both elements begin 30 07 06 01 and first differ in the fifth byte, so the one with 2A now
    // precedes the one with 2B. The length stays 12 because nothing but the order changes.
    EXPECT_EQ(Written(attrs),
              SignerInfoHex("01", "A0 12 30 07 06 01 2A 31 02 05 00 30 07 06 01 2B 31 02 05 00"));
    // Version 3 signer infos are refused.
    Signer three;
    // The same body is accepted above with version 01. SignedData itself may carry version 3, so
    // the two limits are separate.
    const auto f = FailureOf([&] { Read(three, Bytes(SignerInfoHex("03", ""))); });
    EXPECT_EQ(f.code, PKCS7::kDecodeError);
    EXPECT_EQ(f.causeCode, ASN1::kVersionError);
}

TEST_F(CmsStructureTest, EncryptedContentInfoAndEnvelopedDataShapes) {
    ContentEncryption empty;
    Read(empty, Bytes("30 0A 06 01 2A 30 05 06 03 2B 0E 07"));
    EXPECT_EQ(empty.content.Size(), 0u);
    // The missing field stays missing and does not come back as an empty 80 00.
    EXPECT_EQ(Written(empty), "30 0A 06 01 2A 30 05 06 03 2B 0E 07");
    ContentEncryption segments;
    Read(segments,
         Bytes(Tlv("30", "06 01 2A 30 05 06 03 2B 0E 07 A0 80 04 02 01 02 04 02 03 04 00 00")));
    EXPECT_EQ(Hex(segments.content), "01 02 03 04");
    // The input holds two segments, 01 02 and 03 04, in an indefinite-length A0 80 closed by 00
    // 00. They are joined on reading and written as one primitive 80 04.
    EXPECT_EQ(Written(segments), "30 10 06 01 2A 30 05 06 03 2B 0E 07 80 04 01 02 03 04");
    // No originatorInfo exists.
    EnvelopedData ed;
    // The A0 00 after the version is where originatorInfo would sit. The lengths add up, 3 + 2 + 2
    // + 12 = 19 or 13 in hex, so the refusal does not come from a wrong length.
    const auto f = FailureOf(
        [&] { Read(ed, Bytes("30 13 02 01 00 A0 00 31 00 30 0A 06 01 2A 30 05 06 03 2B 0E 07")); });
    EXPECT_EQ(f.code, PKCS7::kDecodeError);
}

TEST_F(CmsStructureTest, UserCancelPassesUnwrapped) {
    struct CancellingSigner : Signer {
        mutable CancellingAlgorithm cancelling;
        // Replaces just this getter; the inherited encode() reaches the cancelling algorithm
        // through the virtual call.
        HxCrypt::ICodec* getDigestAlgorithm() const override { return &cancelling; }
    } signer;
    const auto f = FailureOf([&] { signer.encode(); });
    // A version failure comes out as PKCS7::kEncodeError with a cause, but a cancel must keep its
    // own code so that callers can recognise it.
    EXPECT_EQ(f.code, ASN1::kCancelCode);
}

} // namespace
