/*
 * Signs and validates a signature over a plain block of bytes through the callbacks of a security
 * handler. SetKind picks the digest and mode, BeginSign opens a handler operation and
 * authenticates the signer, and SignData hashes the block and keeps the value that OutputValue
 * hands out. For validation, SetHandler binds the handler, then Validate hashes the block again
 * and passes digest and value to it. Handler, engine, digest and the open operation are members
 * shared by these steps until Reset drops them.
 */
#include "RizOre/SigDict/CDataSigData.h"
#include "RizOre/SigDict/CSigData.h"

#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"
#include "CaughtFailure.h"
#include "RizOre/Callbacks/Handler.h"
#include "RizOre/SigDict/SigErrors.h"
#include "SigUtil.h"

#include <HxCrypt/BER/Decoder.h>
#include <TarvSupportHFT.h>

#include <ctime>

using namespace sig;

namespace {

const char* const kSource = "CDataSigData";

// Releases a block that the handler allocated, so it goes back through the host's own free routine
// and not through delete or free. Null is skipped.
void HostFreeBlock(void* p) {
    if (p)
        WithHostFrame(
            [&] { HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(p); },
            [](uint32_t) {});
}

} // namespace

// Puts an octet string header, tag 04 and the length, in front of the bytes. Below 128 the length
// is one byte: 5 bytes of data give 04 05 and then the data.
HxUtil::CMemBlob WrapOctetString(const HxUtil::IConstMem& bytes) {
    std::string out = "\x04";
    uint32_t n = bytes.Size();
    if (n < 0x80) {
        out.push_back(static_cast<char>(n));
    } else {
        std::string len;
        // The long form stores the length big-endian in as few bytes as it needs. 300 is 0x012C,
        // so len becomes 01 2C and the byte before it is 0x80 | 2 = 0x82.
        for (uint32_t v = n; v; v >>= 8)
            len.insert(len.begin(), static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(0x80 | len.size()));
        out += len;
    }
    out.append(reinterpret_cast<const char*>(bytes.Data()), n);
    return HxUtil::CMemBlob(HxUtil::CConstMem(out.data(), static_cast<uint32_t>(out.size())));
}

CDataSigData::CDataSigData() : signatureValue(0, 64), digest(0, 64) {}

CDataSigData::~CDataSigData() {
    // An exception that left a destructor would end the program, so a failing Reset is logged
    // instead.
    try {
        Reset();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "resetting the signature data");
    }
    EndHandlerOperation(operation);
}

// Ends the operation before the handler and document are let go. The signature value and mode
// stay, so OutputValue still works after a Reset.
void CDataSigData::Reset() {
    EndHandlerOperation(operation);
    handler = nullptr;
    engine = nullptr;
    document = nullptr;
    digest.Clear();
}

// Kinds 1 and 2 fix the digest at SHA-1 and ignore digestOfBlock; the others take it. The mode
// goes to the handler as subFilterKind. Kind 4 gives mode 2, and an unlisted kind such as 7 gives
// mode 0.
void CDataSigData::SetKind(int32_t kind, int32_t digestOfBlock) {
    switch (kind) {
    case 1:
        digestAlgorithm = kTarvDigestSHA1;
        mode = 1;
        break;
    case 2:
        digestAlgorithm = kTarvDigestSHA1;
        mode = 3;
        break;
    case 4:
        digestAlgorithm = digestOfBlock;
        mode = 2;
        break;
    default:
        digestAlgorithm = digestOfBlock;
        mode = 0;
    }
}

// Mode and digestAlgorithm are passed on as they stand, so SetKind has to run first. A handler
// that answers the operation with anything but 1 stops the signing with 0; otherwise the operation
// stays open for the later steps.
int32_t CDataSigData::BeginSign(TarvSecurityHandlerRec* h, void* e, void* scriptValue,
                                const CHxCab& options) {
    handler = h;
    engine = e;
    if (!h) throw HxUtil::CErr(kSource, __LINE__);
    certificates.MakeEmpty(true);
    int32_t answer = CallHandlerOperation(
        operation, document, h, e, kOperationSign, reinterpret_cast<uintptr_t>(handlerText.Text()),
        uiAllowed > 0, reinterpret_cast<uintptr_t>(options.Cab()));
    if (answer != 1) return 0;
    SignTargetRecord target{sizeof(SignTargetRecord), 0, document, nullptr, TarvQelObj{}};
    CHxCab opts;
    ScriptValueToCab(scriptValue, opts);
    return AuthenticateSigner(h, e, 3, &target, 7, nullptr, opts, nullptr, mode, digestAlgorithm)
               ? 1
               : 0;
}

// Describes the whole block as a single range from offset 0. The record points at the caller's
// bytes, so they must outlive it.
ByteRangeRecord CDataSigData::Source(const uint8_t* data, uint32_t length) {
    ByteRangeRecord r{};
    r.size = sizeof r;
    r.rangeCount = 1;
    r.buffer = const_cast<uint8_t*>(data);
    r.bufferSize = static_cast<int32_t>(length);
    r.ranges[0] = {0, static_cast<int32_t>(length), length};
    return r;
}

// A digest kind of size 0 fails before the host is called, since there would be no buffer to write
// to. Both failures raise the same error.
void CDataSigData::ComputeDigest(ByteRangeRecord& source) {
    uint32_t size = DigestKindSize(digestAlgorithm);
    digest = HxUtil::CMemBlob(size, 64);
    digest.ResizeFill(size, 0);
    if (!size || !RizOreHFT_DigestByteRange(&source, digest.MakeUnique(), digestAlgorithm))
        ThrowSigGeneral(ErrorDocument::FromPDDoc(document), "IDS_ErrSigDataBuffer", nullptr,
                        kSource, __LINE__);
}

// Needs the handler and engine that BeginSign stored. A negative answer is turned into the
// handler's own error text and thrown; of the others, only 1 counts as signed.
bool CDataSigData::SignData(const uint8_t* data, uint32_t length) {
    if (!handler || !handler->beginSignSession) throw HxUtil::CErr(kSource, __LINE__);
    ByteRangeRecord source = Source(data, length);
    ComputeDigest(source);
    SignatureSizeRequest request{};
    request.size = sizeof request;
    request.subFilterKind = mode;
    request.digestMethod = digestAlgorithm;
    request.digest = digest.Data();
    request.source = &source;
    request.sign = 1;
    results.EnsureCab();
    request.results = results.Cab();
    auto sign = TarvCallbackProc<TarvHandlerSignProc>(handler->beginSignSession);
    int32_t answer = HX_HOST_CALL(kSource, sign(engine, &request));
    if (answer < 0)
        ThrowSigText(ErrorDocument::FromPDDoc(document), SigHandler(handler).ExceptionText(answer),
                     kSource, __LINE__);
    // The value is taken over before its block is freed, and this happens even when the answer is
    // not 1.
    if (request.value) {
        signatureValue = HxUtil::CMemBlob(HxUtil::CConstMem(request.value, request.length));
        HostFreeBlock(request.value);
    }
    return answer == 1;
}

// In mode 1 the stored value is BER encoded, so only its contents are returned: 04 03 AA BB CC
// yields AA BB CC. Other modes return it unchanged.
HxUtil::CMemBlob CDataSigData::OutputValue() const {
    if (mode != 1) return signatureValue;
    BER::CDecoder decoder(signatureValue);
    return decoder.readContents();
}

void CDataSigData::SetHandler(TarvSecurityHandlerRec* h, void* e, CHxCab& out) {
    handler = h;
    engine = e;
    out.EnsureCab();
    // BuildSigInfo does nothing with an empty cabinet, so one entry is put in before the call.
    out.PutInt("doc", 0);
    BuildSigInfo(out, handler);
}

void CDataSigData::Validate(const uint8_t* data, uint32_t length, CHxCab& out) {
    if (!handler) throw HxUtil::CErr(kSource, __LINE__);
    SigHandler h(handler);
    // An operation that is still open is reused. If a new one is refused, the method returns with
    // the output cabinet untouched.
    if (!operation.active) {
        int32_t answer = CallHandlerOperation(operation, document, handler, engine,
                                              kOperationValidate, 0, uiAllowed > 0, 0);
        if (answer != 1) return;
    }
    sigInfo.formTemplate = true;
    ByteRangeRecord source = Source(data, length);
    ComputeDigest(source);
    if (!handler->validateSignature) throw HxUtil::CErr(kSource, __LINE__);
    sigInfo.cab.EnsureCab();
    results.EnsureCab();
    TarvDateRec now{};
    VerifyRequest request{};
    request.size = sizeof request;
    request.subFilterKind = mode;
    request.digestMethod = digestAlgorithm;
    request.digest = digest.Data();
    request.value = signatureValue.Data();
    request.valueLength = signatureValue.Size();
    certificates.EnsureCab();
    request.certificates = certificates.Cab();
    request.maxRevInfoCacheLifetime = -1;
    request.sigInfo = sigInfo.Cab();
    request.results = results.Cab();
    request.source = &source;
    request.signingTime = &now;
    request.sigType = 1;
    auto verify = TarvCallbackProc<TarvHandlerValidateProc>(handler->validateSignature);
    int32_t answer = HX_HOST_CALL(kSource, verify(engine, &request));
    if (answer < 0)
        ThrowSigText(ErrorDocument::FromPDDoc(document), h.ExceptionText(answer), kSource,
                     __LINE__);
    RecordSignerNames();
    // Data have no document or object states of their own; the digest stands for both, so
    // that changed data read invalid rather than unused.
    const int32_t state = sigInfo.Digest() == kSigValFalse ? kSigValFalse : kSigValUnused;
    sigInfo.SetDoc(state);
    sigInfo.SetObj(state);
    // The texts are derived from the states, so they are built after the states are set and before
    // they are copied to the caller.
    SigInfo_BuildStatusText(sigInfo);
    BuildValueTexts(handler);
    BuildSigInfo(out, handler);
    out.PutInt("digest", sigInfo.Digest());
}

void CDataSigData::ShowProperties() {
    if (!handler) throw HxUtil::CErr(kSource, __LINE__);
    // The validation's operation is over once it has written its results.
    EndHandlerOperation(operation);
    int32_t answer = CallHandlerOperation(operation, document, handler, engine,
                                          kOperationProperties, 0, uiAllowed > 0, 0);
    if (answer != 1 || !handler->showSignatureProperties) return;
    properties.EnsureCab();
    if (properties.GetType("Filter") != kTarvCabAtom)
        properties.PutAtom("Filter", SigHandler(handler).Atom("TelvorHandlerName"));
    SignTargetRecord target{sizeof(SignTargetRecord), 0, document, nullptr, TarvQelObj{}};
    certificates.EnsureCab();
    sigInfo.cab.EnsureCab();
    results.EnsureCab();
    // This local takes back the mode that the handler writes and is then dropped, so the mode
    // chosen by SetKind is not disturbed.
    int32_t mode = 0;
    ShowHandlerProperties(handler, engine, target, mode);
}
