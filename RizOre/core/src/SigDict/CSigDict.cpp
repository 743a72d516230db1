// The signature dictionary: its tables, and reading it with the structural checks.
#include "RizOre/SigDict/CSigDict.h"

#include "RizOre/SigDict/SigErrors.h"
#include "CaughtFailure.h"
#include "RizOre/SigDict/SigErrors.h"
#include "SigUtil.h"

#include "CPDDoc.h"
#include "PDFDate.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Context.h>
#include <HxPKI/Services.h>
#include <HxUtil/PtrList.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace sig;

namespace {

const char* const kSource = "CSigDict";

const char* const kSubFilterNames[] = {"orvq.pkcs7.sha1", "orvq.pkcs7.detached",
                                       "orvq.x509.rsa_sha1"};
const char* const kDigestNames[] = {"MD5", "SHA1", "SHA256", "SHA384", "SHA512", "RIPEMD160"};
const char* const kMDPTexts[] = {"IDS_MDP_ALLOWALL", "IDS_MDP_ALLOWNONE", "IDS_MDP_ALLOWNATURAL",
                                 "IDS_MDP_ALLOWCOMMENTS"};

constexpr int64_t kMaxGap = 64LL << 20;

bool IsHex(uint8_t c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
uint8_t HexValue(uint8_t c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

void Wipe(HxUtil::CMemBlob& blob) {
    if (blob.Size()) std::memset(blob.MakeUnique(), 0, blob.Size());
}

} // namespace

int32_t SubFilterKindFromAtom(TarvAtom atom) {
    if (atom == kTarvNullAtom) return 0;
    for (int32_t i = 0; i < 3; ++i)
        if (atom == A(kSubFilterNames[i])) return 3 - i;
    return 0;
}

TarvAtom SubFilterAtomFromKind(int32_t kind) {
    return kind >= 1 && kind <= 3 ? A(kSubFilterNames[3 - kind]) : kTarvNullAtom;
}

int32_t DigestMethodFromAtom(TarvAtom atom) {
    if (atom == kTarvNullAtom) return 0;
    for (int32_t i = 0; i < 6; ++i)
        if (atom == A(kDigestNames[i])) return i + 1;
    return 0;
}

TarvAtom DigestMethodAtom(int32_t method) {
    return method >= 1 && method <= 6 ? A(kDigestNames[method - 1]) : kTarvNullAtom;
}

bool IsSigDictPropertyKey(const char* key) {
    if (!key) return false;
    for (const char* k : {"Name", "Reason", "Location", "ContactInfo", "Filter", "M"})
        if (std::strcmp(key, k) == 0) return true;
    return std::strlen(key) <= 126 && std::strstr(key, "Prop_") != nullptr;
}

int32_t DigestMethodOfAlgorithm(const HxUtil::IConstMem& der) {
    try {
        HxCrypt::CDigestContext context{HxCrypt::CAlgorithmID(der)};
        HxCrypt::CAlgorithmID digest = context.getAlgorithmID();
        namespace R = HxCrypt::OIDRow;
        const uint32_t rows[] = {R::kMd5,    R::kSha1,   R::kSha256,
                                 R::kSha384, R::kSha512, R::kRipemd160};
        for (int32_t i = 0; i < 6; ++i)
            if (digest.is(rows[i])) return i + 1;
    } catch (const HxUtil::CErr&) {
        // An algorithm that cannot be read is no known digest.
    }
    return 0;
}

CSigDict::CSigDict() : value(0, 64), digest(64, 64) {
    digest.SetLength(64);
}

CSigDict::~CSigDict() {
    try {
        Reset(true);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "resetting the signature dictionary");
    }
}

void CSigDict::Reset(bool full) {
    if (full) {
        qelDoc = CQelDoc();
        sigDict = CQelObj();
    }
    CSigBase::Reset(full);
    signerDN.MakeEmpty();
    signingDate = CHxDate();
    subFilterKind = 0;
    subFilter = filter = kTarvNullAtom;
    std::memset(ranges, 0, sizeof ranges);
    Wipe(value);
    value.Clear();
    callerTexts[0].MakeEmpty();
    callerTexts[1].MakeEmpty();
    digestDone = 0;
    digestMethod = 0;
    hasByteRange_ = false;
}

void CSigDict::LoadProperties() {
    if (!IsType(sigDict, kDict)) return;
    properties.EnsureCab();
    EnumDict(sigDict, [&](TarvAtom key, const CQelObj& v) {
        std::string k = AtomString(key);
        if (!IsSigDictPropertyKey(k.c_str())) return true;
        switch (v.GetType()) {
        case kString: {
            CHxText text(v.Value(), TextEncoding::PDFText);
            properties.PutText(k.c_str(), text.Text());
            break;
        }
        case kName:
            properties.PutAtom(k.c_str(), v.GetName());
            break;
        case kInt:
            properties.PutInt(k.c_str(), v.GetInt());
            break;
        case kBool:
            properties.PutBool(k.c_str(), v.GetBool());
            break;
        default:
            break;
        }
        return true;
    });
    if (!document) return; // an object-layer document has no certification
    CQelObj field = HX_HOST_CALL(kSource, CQelObj(Telvor<TarvTelvor::CertificationFieldProc>(
                                              TarvTelvor::kCertificationField)(document)));
    if (IsType(field, kDict)) {
        CQelObj v = field.DictGet(A("V"));
        if (!v.IsNull() && v.IsEqual(sigDict)) {
            mdpLevel = HX_HOST_CALL(
                kSource, Telvor<TarvTelvor::DocMDPLevelProc>(TarvTelvor::kDocMDPLevel)(document));
            int32_t level = mdpLevel < 0 ? 0 : mdpLevel > 3 ? 3 : mdpLevel;
            mdpText = CHxText(static_cast<uint16_t>(SigIds(kMDPTexts[level])));
            properties.PutText("Prop_MDP", mdpText.Text());
        }
    }
}

void CSigDict::Load() {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    LoadProperties();
    if (!IsType(sigDict, kDict)) ThrowSigInvalid(doc, "SigDict invalid");
    CQelObj m = sigDict.DictGet(A("M"));
    if (IsType(m, kString)) {
        std::string text = m.GetStdString();
        TarvDateRec rec{};
        if (!text.empty() && ParsePDFDate(text.c_str(), &rec)) signingDate.SetFromRecord(rec);
    }
    CQelObj f = sigDict.DictGet(A("Filter"));
    if (IsType(f, kName)) filter = f.GetName();
    CQelObj sf = sigDict.DictGet(A("SubFilter"));
    if (!IsType(sf, kName)) ThrowSigInvalid(doc, "SigDict /SubFilter value");
    subFilter = sf.GetName();
    CQelObj v = sigDict.DictGet(A("V"));
    if (!v.IsNull()) {
        if (!IsType(v, kInt)) ThrowSigInvalid(doc, "SigDict /V value");
        version = v.GetInt();
    }
    CQelObj r = sigDict.DictGet(A("R"));
    if (!r.IsNull()) {
        if (!IsType(r, kInt)) ThrowSigInvalid(doc, "SigDict /R value");
        revision = r.GetInt();
    }
    subFilterKind = SubFilterKindFromAtom(subFilter);
    std::memset(ranges, 0, sizeof ranges);
    hasByteRange_ = false;
    if (!sigDict.DictKnown(A("ByteRange"))) return;
    // Four direct non-negative integers: range 0 from 0, an even gap of 2 bytes to 64 MiB,
    // range 1 below 2^31.
    CQelObj br = sigDict.DictGet(A("ByteRange"));
    if (!IsType(br, kArray) || br.ArrayLength() != 4)
        ThrowSigInvalid(doc, "SigDict /ByteRange value");
    int64_t e[4];
    for (int32_t i = 0; i < 4; ++i) {
        CQelObj item = br.ArrayGet(i);
        if (!IsType(item, kInt) || item.IsIndirect() || item.GetInt() < 0)
            ThrowSigInvalid(doc, "SigDict /ByteRange value");
        e[i] = item.GetInt();
    }
    int64_t gap = e[2] - e[1];
    if (e[0] != 0 || e[1] < 1 || gap < 2 || gap > kMaxGap || gap % 2 != 0 || e[3] < 1 ||
        e[2] + e[3] > INT32_MAX)
        ThrowSigInvalid(doc, "SigDict /ByteRange value");
    for (int32_t i = 0; i < 2; ++i) {
        ranges[i].start = static_cast<int32_t>(e[2 * i]);
        ranges[i].length = static_cast<uint32_t>(e[2 * i + 1]);
        ranges[i].end = static_cast<int32_t>(e[2 * i] + e[2 * i + 1]);
    }
    hasByteRange_ = true;
}

void CSigDict::CheckByteRange(int64_t fileLength) const {
    if (hasByteRange_ && ranges[1].end > fileLength)
        ThrowSigInvalid(ErrorDocument::FromPDDoc(document), "SigDict /ByteRange value");
}

TarvFile CSigDict::SignedFile() const {
    return signedFile ? signedFile : CPDDoc(document).GetFile();
}

HxUtil::CMemBlob CSigDict::ReadContentsFromFile(uint32_t offset, uint32_t length) {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    if (length % 2 != 0)
        ThrowSigGeneral(doc, "IDS_ErrSigParsing", "SigDict /Contents size limit", kSource,
                        __LINE__);
    HxUtil::CMemBlob buffer(length + 1, 64);
    buffer.SetLength(length);
    HxUtil::CMemBlob out(length / 2, 64);
    try {
        TarvFile file = SignedFile();
        int32_t n = 0;
        if (file) {
            uint8_t* bytes = buffer.MakeUnique();
            n = HX_HOST_CALL(kSource, [&] {
                Telvor<TarvTelvor::StreamSetPosProc>(TarvTelvor::kStreamSetPos)(
                    file, static_cast<int32_t>(offset));
                return Telvor<TarvTelvor::StreamReadProc>(TarvTelvor::kStreamRead)(
                    file, bytes, static_cast<int32_t>(length));
            }());
        }
        const uint8_t* b = buffer.Data();
        // A short read leaves bytes undefined: it is illegal data like any other.
        bool ok =
            n > 3 && static_cast<uint32_t>(n) == length && b[0] == '<' && b[length - 1] == '>';
        for (uint32_t i = 1; ok && i + 1 < length; ++i)
            ok = IsHex(b[i]);
        if (!ok) ThrowSigInvalid(doc, "SigDict /Contents illegal data");
        out.SetLength((length - 2) / 2);
        uint8_t* o = out.MakeUnique();
        for (uint32_t i = 0; i < (length - 2) / 2; ++i)
            o[i] = static_cast<uint8_t>(HexValue(b[1 + 2 * i]) << 4 | HexValue(b[2 + 2 * i]));
    } catch (...) {
        Wipe(buffer);
        Wipe(out);
        throw;
    }
    Wipe(buffer);
    return out;
}

void CSigDict::LoadContents() {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    Wipe(value);
    value.Clear();
    CQelObj contents = IsType(sigDict, kDict) ? sigDict.DictGet(A("Contents")) : CQelObj();
    if (hasByteRange_) {
        TarvFile file = SignedFile();
        if (file) {
            int32_t length = HX_HOST_CALL(
                kSource, Telvor<TarvTelvor::StreamLengthProc>(TarvTelvor::kStreamLength)(file));
            CheckByteRange(length);
        }
        uint32_t gap = static_cast<uint32_t>(ranges[1].start - ranges[0].end);
        value = ReadContentsFromFile(static_cast<uint32_t>(ranges[0].end), gap);
        if (value.Size() == 0) ThrowSigInvalid(doc, "SigDict /Contents missing");
        // The gap holds exactly the /Contents string of the dictionary, written directly.
        if (!IsType(contents, kString) || contents.IsIndirect())
            ThrowSigInvalid(doc, "SigDict /Contents illegal data");
        int32_t n = 0;
        const char* bytes = contents.GetStringRef(&n);
        if (static_cast<uint32_t>(n) != value.Size() ||
            (n && std::memcmp(bytes, value.Data(), static_cast<size_t>(n)) != 0))
            ThrowSigInvalid(doc, "SigDict /Contents illegal data");
        return;
    }
    if (!IsType(contents, kString)) ThrowSigInvalid(doc, "SigDict /Contents missing");
    int32_t n = 0;
    const char* bytes = contents.GetStringRef(&n);
    value.Assign(bytes, static_cast<uint32_t>(n));
}

void CSigDict::CheckContentsSize() {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    uint32_t len = value.Size();
    BER::CDecoder decoder(value);
    uint32_t n = decoder.readEncoded().Size();
    if (signedObject == 2 || signedObject == 3) {
        if (n != len) ThrowSigInvalid(doc, "SigDict /Contents size");
        return;
    }
    if (signedObject != 1 || subFilterKind < 1 || subFilterKind > 3) return;
    // Document signatures: signing pads every kind's value with zero bytes to its placeholder,
    // and nothing else may follow the element. A PKCS#1 value followed by anything else has
    // the wrong size; a CMS value, wrong padding.
    const char* text = subFilterKind == 1 ? "SigDict /Contents size" : "SigDict /Contents padding";
    if (n > len) ThrowSigInvalid(doc, "SigDict /Contents size");
    for (uint32_t i = n; i < len; ++i)
        if (value.Data()[i] != 0) ThrowSigInvalid(doc, text);
}

void CSigDict::LoadCertificates() {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    certificates.MakeEmpty(true);
    if (!IsType(sigDict, kDict)) ThrowSigInvalid(doc, "SigDict invalid");
    CQelObj cert = sigDict.DictGet(A("Cert"));
    if (IsType(cert, kString)) {
        certificates.PutSingleBinary(cert.GetBytes());
    } else if (IsType(cert, kArray)) {
        HxUtil::CPtrList<HxUtil::CMemBlob> strings;
        int32_t n = cert.ArrayLength();
        for (int32_t i = 0; i < n; ++i) {
            CQelObj item = cert.ArrayGet(i);
            if (!IsType(item, kString)) ThrowSigInvalid(doc, "SigDict /Cert entry not a string");
            strings.push_back(HxUtil::HostNew<HxUtil::CMemBlob>(item.GetBytes()));
        }
        certificates.PutBinaries(strings.begin(), strings.end());
    } else if ((subFilterKind == 2 || subFilterKind == 3) && value.Size()) {
        BER::CDecoder decoder(value);
        HxUtil::CMemBlob element = decoder.readEncoded();
        HxCrypt::CMSSignedData sd = HxCrypt::CMSSignedData::fromContentInfo(element);
        auto signer = sd.getSignerInfosBegin();
        if (!(signer == sd.getSignerInfosEnd())) {
            auto found = sd.findCertificate(*signer);
            if (!(found == sd.getCertificatesEnd())) {
                // The signer's validated chain over the value's certificates that decode.
                HxUtil::CCab pool;
                uint32_t n = 0;
                for (auto it = sd.getCertificatesBegin(); !(it == sd.getCertificatesEnd()); ++it) {
                    try {
                        (void)HxCrypt::CCert(*it).getSubject();
                    } catch (...) {
                        continue;
                    }
                    pool.PutBinary(std::to_string(n++).c_str(), *it);
                }
                HxPKI::CertSourceFromJqCab source(pool, 0, nullptr);
                // The chain builder alone: no credential provider opens a session for this.
                HxPKI::Context context(HxPKI::Context::WithMode(
                    HxPKI::Context::EmptyConfiguration(), HxPKI::Kind::kCertGraphBuilder, 1));
                certificates.EnsureCab();
                HxUtil::CCab chain(certificates.Cab());
                std::unique_ptr<HxPKI::ICertGraph> graph(
                    HxPKI::Services::GraphToCab(context, HxCrypt::CCert(*found), source, &chain));
            }
        }
    }
    if (certificates.HasKey("0")) {
        HxCrypt::CCert signer(certificates.GetBinary("0"));
        signerDN = CHxText(signer.getSubject().toString().GetText());
    }
}

CQelObj CSigDict::FindReference(TarvAtom method) const {
    CQelObj refs = Get(sigDict, "Reference");
    if (!IsType(refs, kArray)) return CQelObj();
    int32_t n = refs.ArrayLength();
    for (int32_t i = 0; i < n; ++i) {
        CQelObj ref = refs.ArrayGet(i);
        CQelObj tm = Get(ref, "TransformMethod");
        if (IsType(tm, kName) && tm.GetName() == method) return ref;
    }
    return CQelObj();
}
