// Signing: the format and the signer settled with the handler, then the dictionary written in
// two passes around the signature plug-in's save.
#include "RizOre/SigDict/ByteRange.h"
#include "RizOre/SigDict/CSigDict.h"
#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/State/SigLayerState.h"
#include "SigUtil.h"

#include "CPDDoc.h"

#include <TarvSupportHFT.h>

#include <cstring>
#include <string>

using namespace sig;

namespace {

// Takes a signature dictionary from the caller's options to a finished signature value. BeginSign
// settles digestMethod and subFilterKind, which the later steps read; WriteForSigning then fills
// the dictionary, and SignAndFill gathers the signed bytes and has Sign fetch the value from the
// handler. With a PlaceholderRecord, the file has to be saved between WriteForSigning and
// SignAndFill, because the real byte range and value are written over placeholders in that saved
// file. Without one, the dictionary's own serialised bytes are signed and the value goes straight
// into Contents.
const char* const kSource = "CSigDict";
// Upper bound, 2,097,152 bytes, on the length a handler may ask WriteForSigning to reserve for the
// value.
constexpr uint32_t kMaxValueSize = 0x200000;
// Sign rethrows a chained failure whose innermost exception carries this code, so the caller gets
// it unchanged instead of as a signing error.
constexpr uint32_t kCancelChain = 0x30000004;

// IDS_ErrFeatureNotSupported followed by "(" + the parts + ")".
[[noreturn]] void NotSupported(const ErrorDocument& doc, const SigHandler& h, const char* what) {
    CHxText text(static_cast<uint16_t>(SigIds("IDS_ErrFeatureNotSupported")));
    text.EnsureText();
    text.Append("(");
    text.Append(h.Name().Text());
    // BeginSign passes null when no format is left to name; the brackets then hold the handler's
    // name alone.
    if (what) {
        text.Append(", ");
        text.Append(CHxText(what, TextEncoding::Viewer8Bit).Text());
    }
    text.Append(")");
    ThrowSigText(doc, text, kSource, __LINE__);
}

// Releases a value the handler returned. Null is accepted, and the failure callback does nothing,
// so Sign can call this on its way to throwing without another error taking over.
void HostFree(void* block) {
    if (block)
        WithHostFrame(
            [&] { HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(block); },
            [](uint32_t) {});
}

// What SignedDataFilter compares against. It lives on the stack of SerializeSignedData and reaches
// the filter as a raw pointer, so it must outlast the serialise call.
struct FilterData {
    CQelObj contents;
    CQelObj root;
};

// Answers, value by value, whether the serialiser keeps it: 1 keeps, 0 leaves out. Contents is
// dropped because a signature cannot cover its own value. Other direct values are kept, and
// indirect ones are kept unless they are the document's root. The catch-all keeps C++ exceptions
// from crossing the C callback into the host.
extern "C" TarvBool32 SignedDataFilter(TarvQelObj value, int32_t code, void* data) {
    try {
        auto* d = static_cast<FilterData*>(data);
        if (code != kTarvSigSerializeKeep) return 0;
        CQelObj o(value);
        if (!d->contents.IsNull() && o.IsEqual(d->contents)) return 0;
        if (!o.IsIndirect()) return 1;
        return !d->root.IsNull() && o.IsEqual(d->root) ? 0 : 1;
    } catch (...) {
        return 0;
    }
}

// Both the size query and the signing itself go through beginSignSession; the size field and, when
// signing, the sign flag tell the handler which one it has. The callers check handler and
// beginSignSession for null first.
int32_t RequestSize(const TarvSecurityHandlerRec* handler, void* context,
                    SignatureSizeRequest& request) {
    auto sign = TarvCallbackProc<TarvHandlerSignProc>(handler->beginSignSession);
    return HX_HOST_CALL(kSource, sign(context, &request));
}

} // namespace

// Script options only fill gaps: a subfilter or digest method already set on the dictionary wins
// over the cabinet.
int32_t CSigDict::ApplyScriptOptions(const CHxCab& options) {
    SetReasonLocationContact(options);
    if (options.HasKey("subFilter") && !HasSubFilter()) {
        // A copy of the cabinet's text: a raise while reading it leaves the cabinet's own.
        const CHxText t(options.GetTextRef("subFilter"));
        int32_t n = 0;
        const char* s = t.GetBytesRef(&n, TextEncoding::Viewer8Bit);
        std::string name(s ? s : "", static_cast<size_t>(n));
        // An empty name gives kind 0, which BeginSign reads as not chosen and resolves from the
        // handler or the preferences.
        subFilterKind = name.empty() ? 0 : SubFilterKindFromAtom(A(name.c_str()));
    }
    if (options.HasKey("digestMethod") && digestMethod == 0) {
        // A copy of the cabinet's text: a raise while reading it leaves the cabinet's own.
        const CHxText t(options.GetTextRef("digestMethod"));
        int32_t n = 0;
        const char* s = t.GetBytesRef(&n, TextEncoding::Viewer8Bit);
        std::string name(s ? s : "", static_cast<size_t>(n));
        if (!name.empty()) digestMethod = DigestMethodFromAtom(A(name.c_str()));
    }
    return 1;
}

// Settles the digest method before the format, then passes both to AuthenticateSigner. The digest
// comes from the dictionary or options, then the preference, then a default the handler can do. A
// method that was asked for but that the handler lacks raises an error and is not quietly
// replaced.
bool CSigDict::BeginSign(const TarvSecurityHandlerRec* handler, void* context, int32_t object,
                         SignTargetRecord* target, uint32_t callerWord, uint32_t* noSignerOut,
                         const CHxCab& options, SignFieldRecord* field) {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    SigHandler h(handler);
    ApplyScriptOptions(options);
    if (digestMethod == 0 && SigLayerStateExists())
        digestMethod = DigestMethodFromAtom(SigPrefAtom("RizOre:SignHash", kTarvNullAtom));
    if (digestMethod == 0) {
        digestMethod = h.Bool("hashSHA256") ? 3 : 2;
    } else {
        // Indexed by digestMethod, so 4 asks the handler for "hashSHA384". The null entries are
        // never read, because the range test comes first.
        const char* need[] = {nullptr,      nullptr,      nullptr,        "hashSHA256",
                              "hashSHA384", "hashSHA512", "hashRIPEMD160"};
        if (digestMethod >= 3 && digestMethod <= 6 && !h.Bool(need[digestMethod]))
            NotSupported(doc, h, AtomString(DigestMethodAtom(digestMethod)).c_str());
    }
    if (subFilterKind == 0) subFilterKind = SubFilterKindFromAtom(h.Atom("SubFilter"));
    if (subFilterKind != 0) {
        // Kind 1 needs the handler's PKCS#1 ability; the other kinds need PKCS#7.
        bool able = subFilterKind == 1 ? h.Bool("signPKCS1") : h.Bool("signPKCS7");
        if (!able) NotSupported(doc, h, AtomString(SubFilterAtomFromKind(subFilterKind)).c_str());
    } else {
        int32_t k =
            SubFilterKindFromAtom(SigPrefAtom("RizOre:SignFormat", A("orvq.pkcs7.detached")));
        bool pkcs7 = h.Bool("signPKCS7"), pkcs1 = h.Bool("signPKCS1");
        // The preference is only a wish here, so it bends to what the handler can do. With k = 3
        // and a handler that has PKCS#1 only, the result is 1; with k = 1 and PKCS#7 only, it is
        // 2. A handler with neither ends at 0 and is refused below.
        if (k == 2 || k == 3)
            subFilterKind = pkcs7 ? k : pkcs1 ? 1 : 0;
        else
            subFilterKind = pkcs1 ? k : pkcs7 ? 2 : 0;
    }
    if (subFilterKind == 0) NotSupported(doc, h, nullptr);
    return AuthenticateSigner(handler, context, object, target, callerWord, noSignerOut, options,
                              field, subFilterKind, digestMethod);
}

// Copies the caller's extra properties into the dictionary, limited to keys that
// IsSigDictPropertyKey accepts. WriteForSigning runs this before it writes Cert, Contents,
// ByteRange, V and M, so for those keys its own later values win.
void CSigDict::WriteProperties() {
    if (!IsType(sigDict, kDict) || properties.IsEmpty()) return;
    int32_t n = properties.NumKeys();
    for (int32_t i = 0; i < n; ++i) {
        int16_t type = 0;
        const char* k = properties.GetKeyAt(i, &type);
        if (!k || !IsSigDictPropertyKey(k)) continue;
        // Copied so that the key does not depend on the cabinet's pointer through the reads that
        // follow.
        std::string key = k;
        CQelObj v;
        switch (type) {
        case kTarvCabBool:
            v = qelDoc.NewBoolean(properties.GetBool(key.c_str(), false), false);
            break;
        case kTarvCabInt:
            v = qelDoc.NewInteger(properties.GetInt(key.c_str(), 0), false);
            break;
        case kTarvCabAtom:
            v = qelDoc.NewName(properties.GetAtom(key.c_str(), kTarvNullAtom), false);
            break;
        case kTarvCabString:
            v = qelDoc.NewString(properties.GetString(key.c_str()), false, false);
            break;
        case kTarvCabText:
            v = qelDoc.NewString(properties.GetTextRef(key.c_str()), false, false);
            break;
        case kTarvCabBinary:
            v = qelDoc.NewString(properties.GetBinary(key.c_str()), false, false);
            break;
        default:
            // Skips the DictPut below: a cabinet type with no counterpart here leaves no entry,
            // not a null one.
            continue;
        }
        sigDict.DictPut(A(key.c_str()), v);
    }
}

// Fills everything the signature has to cover, so it must finish before the save. A null record
// means there is no file to patch: Contents and ByteRange are then left out here, and Sign adds
// Contents afterwards.
void CSigDict::WriteForSigning(const TarvSecurityHandlerRec* handler, void* context,
                               PlaceholderRecord* record) {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    SigHandler h(handler);
    if (!handler || !handler->beginSignSession)
        ThrowSigGeneral(doc, "IDS_ErrFeatureNotImplemented", "Handler required", kSource, __LINE__);
    if (!IsType(sigDict, kDict)) ThrowSigInvalid(doc, "SigDict invalid");
    sigDict.DictPut(A("Type"), qelDoc.NewName(A("Sig"), false));
    TarvAtom name = h.Atom("TelvorHandlerName");
    sigDict.DictPut(A("Filter"), qelDoc.NewName(name, false));
    filter = name;
    subFilter = SubFilterAtomFromKind(subFilterKind);
    sigDict.DictPut(A("SubFilter"), qelDoc.NewName(subFilter, false));
    WriteProperties();
    WriteBuildProperties(handler, context, name);
    // Only kind 1 writes the certificates to Cert: a single one as a string, several as an array.
    if (subFilterKind == 1) {
        int32_t count = 0;
        // Certificates sit under consecutive integer keys from 0, and the first gap ends the
        // count: keys 0, 1 and 3 give 2.
        while (certificates.HasKey(count))
            ++count;
        if (count == 1) {
            sigDict.DictPut(A("Cert"), qelDoc.NewString(certificates.GetBinary(0), false, false));
        } else if (count > 1) {
            CQelObj array = qelDoc.NewArray(count, false);
            for (int32_t i = 0; i < count; ++i)
                array.ArrayPut(i, qelDoc.NewString(certificates.GetBinary(i), false, false));
            sigDict.DictPut(A("Cert"), array);
        }
    }
    if (record) {
        SignatureSizeRequest request{};
        request.size = sizeof(SignatureSizeRequest);
        request.subFilterKind = subFilterKind;
        request.digestMethod = digestMethod;
        request.results = results.Cab();
        int32_t result = RequestSize(handler, context, request);
        // A zero or oversized length is refused even when the call itself succeeded; the error
        // text is then looked up with 0 instead of a failure code.
        if (result < 0 || request.length == 0 || request.length > kMaxValueSize)
            ThrowSigText(doc, h.ExceptionText(result < 0 ? result : 0), kSource, __LINE__);
        // Eight spare bytes are added to the handler's estimate. A length of 5000 reserves 5008
        // zero bytes, which as a hex string take 10016 digits plus two delimiters, 10018
        // characters in the file.
        HxUtil::CMemBlob zeros(request.length + 8, 64);
        zeros.ResizeFill(request.length + 8, 0);
        CQelObj contents = qelDoc.NewString(zeros, false, true);
        sigDict.DictPut(A("Contents"), contents);
        // The record holds on to the placeholder objects; contentsOffset and contentsLength must
        // have been filled in from the saved file by the time SignAndFill reads them.
        record->contents = contents.Value();
        CQelObj range = qelDoc.NewArray(4, false);
        range.ArrayPut(0, qelDoc.NewInteger(0, false));
        // The largest 32-bit value has ten digits, so whatever offset or length replaces it later
        // fits in the same space.
        for (int32_t i = 1; i < 4; ++i)
            range.ArrayPut(i, qelDoc.NewInteger(0x7FFFFFFF, false));
        sigDict.DictPut(A("ByteRange"), range);
        record->byteRange = range.Value();
    }
    if (version > 0) sigDict.DictPut(A("V"), qelDoc.NewInteger(version, false));
    // The time is stamped here because M belongs to the signed bytes and cannot change after the
    // digest.
    signingDate.SetToNow();
    sigDict.DictPut(A("M"), qelDoc.NewDateString(signingDate.Handle(), false));
}

// Produces the bytes that are signed when there is no byte range. Validate calls it again to
// rebuild them, so a change to what it emits makes existing signatures of this sort fail.
HxUtil::CMemBlob CSigDict::SerializeSignedData() {
    FilterData data{Get(sigDict, "Contents"), qelDoc.GetRoot()};
    TarvCallback cb =
        HX_HOST_CALL(kSource, HostCallback(reinterpret_cast<TarvProc>(&SignedDataFilter)));
    HxUtil::CMemBlob bytes;
    try {
        CQelObj s =
            HX_HOST_CALL(kSource, CQelObj(TelvorPriv<TarvTelvorPriv::SerializeProc>(
                                      TarvTelvorPriv::kSerialize)(sigDict.Value(), cb, &data)));
        // The bytes are copied out before the host's temporary object is destroyed.
        bytes = s.GetBytes();
        s.Destroy();
    } catch (...) {
        // The host callback is released on the failing path as well as the normal one.
        DestroyCallback(cb);
        throw;
    }
    DestroyCallback(cb);
    return bytes;
}

// Works out which bytes are signed and describes them to Sign. The buffers behind source are
// locals here, so source is good only until Sign returns.
void CSigDict::SignAndFill(const TarvSecurityHandlerRec* handler, void* context,
                           PlaceholderRecord* record) {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    if (!record) {
        HxUtil::CMemBlob data = SerializeSignedData();
        ByteRangeRecord source{};
        source.size = sizeof(ByteRangeRecord);
        source.rangeCount = 1;
        source.buffer = data.MakeUnique();
        source.bufferSize = static_cast<int32_t>(data.Size());
        // One range over the whole buffer: start 0, exclusive end and length both equal to its
        // size.
        source.ranges[0] = {0, static_cast<int32_t>(data.Size()), data.Size()};
        ranges[0] = source.ranges[0];
        Sign(handler, context, source, nullptr);
        return;
    }
    DigestReferences();
    TarvFile file = SignedFile();
    if (!file) ThrowSigGeneral(doc, "IDS_ErrSigDataBuffer", nullptr, kSource, __LINE__);
    int32_t fileLength = HX_HOST_CALL(
        kSource, Telvor<TarvTelvor::StreamLengthProc>(TarvTelvor::kStreamLength)(file));
    // The placeholder must have bytes on both sides of it and room for at least one hex byte
    // between its delimiters. The sum is made in 64 bits so that a large offset and length cannot
    // wrap past the test.
    if (record->contentsOffset <= 0 || record->contentsLength < 4 ||
        int64_t(record->contentsOffset) + record->contentsLength >= fileLength)
        ThrowSigGeneral(doc, "IDS_ErrSigParsing", nullptr, kSource, __LINE__);
    // The two ranges are everything around the placeholder. With offset 1000, length 10018 and a
    // file of 20000 bytes they are 0 to 1000 and 11018 to 20000, the second 8982 long.
    ranges[0] = {0, record->contentsOffset, static_cast<uint32_t>(record->contentsOffset)};
    ranges[1].start = record->contentsOffset + record->contentsLength;
    ranges[1].end = fileLength;
    ranges[1].length = static_cast<uint32_t>(ranges[1].end - ranges[1].start);
    std::memset(&ranges[2], 0, sizeof ranges[2]);
    hasByteRange_ = true;
    CQelObj range = Get(sigDict, "ByteRange");
    if (!IsType(range, kArray) || range.ArrayLength() != 4)
        ThrowSigGeneral(doc, "IDS_ErrSigParsing", nullptr, kSource, __LINE__);
    // The array holds pairs of start and length, not start and end: 0, 1000, 11018, 8982 in the
    // example above.
    const int32_t values[] = {ranges[0].start, static_cast<int32_t>(ranges[0].length),
                              ranges[1].start, static_cast<int32_t>(ranges[1].length)};
    for (int32_t i = 0; i < 4; ++i)
        range.ArrayPut(i, qelDoc.NewInteger(values[i], false));
    // ByteRange lies inside the signed bytes, so its final numbers must be in the file before Sign
    // digests it.
    TarvBool32 written =
        HX_HOST_CALL(kSource, Telvor<TarvTelvor::RewriteByteRangeProc>(
                                  TarvTelvor::kRewriteByteRange)(file, record, range.Value()));
    if (!written) throw HxUtil::CErr(kSource, __LINE__);
    if (!IsType(Get(sigDict, "Contents"), kString))
        ThrowSigGeneral(doc, "IDS_ErrSigParsing", nullptr, kSource, __LINE__);
    // A working buffer through which the file is read in pieces while it is digested.
    HxUtil::CMemBlob chunk(kSignedBytesChunk, 1024);
    chunk.SetLength(kSignedBytesChunk);
    ByteRangeRecord source{};
    source.size = sizeof(ByteRangeRecord);
    source.stream = file;
    source.rangeCount = 2;
    source.ranges[0] = ranges[0];
    source.ranges[1] = ranges[1];
    source.buffer = chunk.MakeUnique();
    source.bufferSize = static_cast<int32_t>(chunk.Size());
    Sign(handler, context, source, record);
}

// Has the handler make the signature value, then stores it either in the file's placeholder or in
// the dictionary.
void CSigDict::Sign(const TarvSecurityHandlerRec* handler, void* context, ByteRangeRecord& source,
                    PlaceholderRecord* record) {
    ErrorDocument doc = ErrorDocument::FromPDDoc(document);
    SigHandler h(handler);
    if (!handler || !handler->beginSignSession)
        ThrowSigGeneral(doc, "IDS_ErrFeatureNotImplemented", "Handler required", kSource, __LINE__);
    // The layer digests what the handler does not read itself: SHA-1 for kinds 1 and 3, the
    // chosen method for kind 2.
    bool layerDigest = subFilterKind == 3 || (subFilterKind == 1 && !h.Bool("signPKCS1Digest")) ||
                       (subFilterKind == 2 && !h.Bool("signPKCS7DetachedDigest"));
    // Stays null when the handler digests for itself; it then has to read the bytes through
    // request.source.
    const uint8_t* digestAddress = nullptr;
    if (layerDigest) {
        int32_t kind = subFilterKind == 2 ? digestMethod : 2;
        uint8_t* out = digest.MakeUnique();
        if (!RizOreHFT_DigestByteRange(&source, out, kind))
            ThrowSigGeneral(doc, "IDS_ErrSigDataBuffer", nullptr, kSource, __LINE__);
        digestAddress = out;
    }
    SignRequest request{};
    request.size = sizeof(SignRequest);
    request.subFilterKind = subFilterKind;
    request.digestMethod = subFilterKind == 1 ? 2 : digestMethod;
    request.digest = digestAddress;
    request.source = &source;
    request.sign = 1;
    request.results = results.Cab();
    int32_t result = 0;
    // Apart from the cancel code, failures become a result: 0 for a chained exception, -1 for
    // anything else. The test below then reports them with the handler's own text.
    try {
        result = RequestSize(handler, context, request);
    } catch (const HxUtil::ChainedException& e) {
        auto* simple = dynamic_cast<const HxUtil::SimpleException*>(&e.Innermost());
        if (simple && simple->Code() == kCancelChain) throw;
        result = 0;
    } catch (...) {
        result = -1;
    }
    if (result < 0 || request.length == 0 || !request.value) {
        HostFree(request.value);
        ThrowSigText(doc, h.ExceptionText(result), kSource, __LINE__);
    }
    // The copy has to come before HostFree, which gives up the handler's block.
    value.Assign(request.value, request.length);
    HostFree(request.value);
    if (record) {
        // Takes off the two delimiters and halves the hex digits: 10018 characters hold 5008
        // bytes. A value of 5100 bytes is refused as 92 too large.
        uint32_t capacity = static_cast<uint32_t>(record->contentsLength - 2) / 2;
        if (value.Size() > capacity) {
            std::string text = "SigValue is " + std::to_string(value.Size() - capacity) +
                               " bytes larger then expected. ";
            ThrowSigText(doc, CHxText(text.c_str(), TextEncoding::Viewer8Bit), kSource, __LINE__);
        }
        HxUtil::CMemBlob padded(value);
        // Zeros fill the value to the exact size of the placeholder, so no byte after it moves and
        // the signed ranges stay true. Validate measures the encoded value to leave the padding
        // out.
        padded.ResizeFill(capacity, 0);
        CQelObj hex = qelDoc.NewString(padded, false, true);
        TarvBool32 ok = HX_HOST_CALL(
            kSource, Telvor<TarvTelvor::RewriteContentsProc>(TarvTelvor::kRewriteContents)(
                         source.stream, record, hex.Value()));
        if (!ok) throw HxUtil::CErr(kSource, __LINE__);
        return;
    }
    sigDict.DictPut(A("Contents"), qelDoc.NewString(value, false, false));
}
