// The host's signature plug-in ("TelvorHFT"): the record of callbacks by which it knows one
// signature handler, and the entries that register and withdraw such records.
//
// The signature plug-in asks for handlers with the named notification
// kTarvLookingForHandlers ("TarvView" entry 564, TarvViewNotifyHFT.h); a plug-in answers by
// handing its records to entry 1.  Records stay the plug-in's: the signature plug-in keeps the
// pointer until entry 41 withdraws it.
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"
#include "TarvFileHFT.h"
#include "TarvPDModelHFT.h"
#include "TarvQelHFT.h"
#include "TarvSigRecords.h"
#include "TarvTextHFT.h"

constexpr const char* kTarvLookingForHandlers = "Telvor:Looking for Handlers";

// One handler as the signature plug-in sees it.  Callback slots hold host callbacks (Core
// entry 8); the reserved slots stay null.  Only the first record a plug-in makes carries the
// two seed-value callbacks.
struct TarvTelvorHandlerRec {
    uint32_t size;          // sizeof(TarvTelvorHandlerRec)
    TarvText uiName;        // the handler's user-interface name
    TarvAtom nameAtom;      // the handler's name
    uint16_t signInvisible; // the handler can make invisible signatures
    uint16_t docEncrypt;    // the handler can encrypt documents
    uint16_t reserved14;
    uint32_t reserved16[4];
    TarvCallback prepareSigDict;
    TarvCallback endSign;
    TarvCallback freeSigData;
    TarvCallback reserved44;
    TarvCallback getValidity;
    TarvCallback reserved52;
    TarvCallback hideStatus;
    TarvCallback refreshStatus;
    TarvCallback refreshAppearance;
    TarvCallback getStatusText;
    TarvCallback reserved72;
    TarvCallback validateField;
    TarvCallback setSignatureInfo;
    TarvCallback newScriptHandler;
    TarvCallback getErrorText;
    TarvCallback beginSign;
    TarvCallback runFollowUp;
    TarvCallback signSigDict;
    TarvCallback validate;
    TarvCallback isSigned;
    TarvCallback showStatus;
    TarvCallback exportSeedValue; // first record only
    TarvCallback importSeedValue; // first record only
    TarvCallback canSign;
    TarvCallback getStateCab;
    TarvCallback isSignedByMyID;
    TarvAtom aliasAtom; // the handler's alias
    uint16_t reserved138;
    TarvCallback beginDataSig;
    TarvCallback endDataSig;
    TarvCallback validateDataSig;
};

// The callbacks a record carries: 26 slots, two of them in the first record only.
constexpr unsigned kTarvTelvorCallbackSlots = 26;

// A signature field walk ("TelvorHFT" entry 27, "TelvorPrivHFT" entry 13): answer 0 to stop.
typedef TarvBool32 (*TarvSigFieldProc)(TarvQelObj field, void* data);
// The serializer's filter ("TelvorPrivHFT" entry 3): asked with code 9 for every value met on
// the way (the start included); a value answered 0 is left out, with its key in a dictionary.
// An indirect value kept is written in place once; met again it is written as a reference.
typedef TarvBool32 (*TarvSigSerializeFilterProc)(TarvQelObj value, int32_t code, void* data);
constexpr int32_t kTarvSigSerializeKeep = 9;

// Errors the signature plug-in raises.
constexpr uint32_t kTarvSigErrParameter = 0x40000001;
constexpr uint32_t kTarvSigErrFile = 0x400A0001;     // the document's file cannot be read
constexpr uint32_t kTarvSigErrPosition = 0x400A0002; // a position outside the file
constexpr uint32_t kTarvSigErrTooLarge = 0x400A0003; // a file of 2 GiB or more
constexpr uint32_t kTarvSigErrSave = 0x400A0004;     // the save for signing failed
constexpr uint32_t kTarvSigErrBytesNotReady = 0x400A0013;

namespace TarvTelvor {
enum Entry : unsigned {
    kRegisterHandler = 1, // (extension identifier, record)
    // The document's file ("PDModel" entry 79) as a stream of bytes.  Offsets are 32-bit: a
    // file of 2 GiB or more raises kTarvSigErrTooLarge.
    kStreamLength = 2, // (file) -> length
    kStreamSetPos = 3, // (file, position): kTarvSigErrPosition outside [0, length]
    kStreamRead = 4,   // (file, buffer, count) -> bytes read at the position, which moves on
    // Rewrites of the placeholders a save for signing recorded in the file; only the bytes of
    // the placeholder change.  0 when the file is not being saved for signing, the record's
    // positions are not the recorded ones, or the value written does not fill the placeholder
    // exactly (an array is padded with spaces before "]").
    kRewriteByteRange = 5,    // (file, record, array) -> 1 or 0
    kRewriteContents = 6,     // (file, record, hex string) -> 1 or 0: the value is in
    kEnumFieldItems = 27,     // (field, proc, data): every signature field of the field's document
    kCreateTransform = 36,    // (ReferenceRequest*, ReferenceAnswer*) -> 1 or an error answer
    kCreateReference = 37,    // (method, signature dictionary, out reference) -> 1
    kDigestReference = 38,    // (method, signature dictionary, reference, ReferenceAnswer*) -> 1
    kVerifyReference = 39,    // (method, signature dictionary, reference, ReferenceAnswer*):
                              // 1 no change the reference forbids, 0 a forbidden change, -2 an
                              // unverifiable reference (answer kind 2 newer, 3 older, 1 missing)
    kFinishReference = 40,    // (method, signature dictionary, reference) -> 1
    kWithdrawHandler = 41,    // (record)
    kFieldIsSigned = 43,      // (field) -> non-zero when the field's /V is a signature dictionary
    kCertificationField = 46, // (doc) -> the field whose /V is the catalogue's /Perms /DocMDP,
                              // or null
    kDocMDPLevel = 51,        // (doc) -> /P of the certification's DocMDP reference, 2 when it
                              // has none, -1 on error
};
using RegisterHandlerProc = void (*)(TarvExtensionID ext, TarvTelvorHandlerRec* record);
using WithdrawHandlerProc = void (*)(TarvTelvorHandlerRec* record);
using StreamLengthProc = int32_t (*)(TarvFile file);
using StreamSetPosProc = void (*)(TarvFile file, int32_t position);
using StreamReadProc = int32_t (*)(TarvFile file, void* buffer, int32_t count);
using RewriteByteRangeProc = TarvBool32 (*)(TarvFile file, const PlaceholderRecord* record,
                                            TarvQelObj array);
using RewriteContentsProc = TarvBool32 (*)(TarvFile file, const PlaceholderRecord* record,
                                           TarvQelObj string);
using EnumFieldItemsProc = void (*)(TarvQelObj field, TarvSigFieldProc proc, void* data);
using CreateTransformProc = int32_t (*)(ReferenceRequest* request, ReferenceAnswer* answer);
using CreateReferenceProc = int32_t (*)(TarvAtom method, TarvQelObj sigDict, TarvQelObj* reference);
using DigestReferenceProc = int32_t (*)(TarvAtom method, TarvQelObj sigDict, TarvQelObj reference,
                                        ReferenceAnswer* answer);
using VerifyReferenceProc = DigestReferenceProc;
using FinishReferenceProc = int32_t (*)(TarvAtom method, TarvQelObj sigDict, TarvQelObj reference);
using FieldIsSignedProc = TarvBool32 (*)(TarvQelObj field);
using CertificationFieldProc = TarvQelObj (*)(TarvPDDoc doc);
using DocMDPLevelProc = int32_t (*)(TarvPDDoc doc);
} // namespace TarvTelvor

// The signature plug-in's private table.
namespace TarvTelvorPriv {
enum Entry : unsigned {
    kFieldMayCertify = 1, // (field) -> non-zero when the document has no certification yet
                          // and the field is unsigned: its certification seed values apply
    kSerialize = 3,       // (value, filter callback, data) -> a string of the value's bytes
    kFieldWidget = 12,    // (field) -> its widget annotation (the field itself when merged), or
                          // null when it has none
    kEnumSigFields = 13,  // (doc, proc, data): the document's signature fields in form order
    kReviewDocumentWarnings = 20, // (doc, permission; -1 none) -> new cabinet of findings:
                                  // "JavaScript" and "Actions" counts (integers)
};
using FieldMayCertifyProc = TarvBool32 (*)(TarvQelObj field);
using SerializeProc = TarvQelObj (*)(TarvQelObj value, TarvCallback filter, void* data);
using FieldWidgetProc = TarvQelObj (*)(TarvQelObj field);
using EnumSigFieldsProc = void (*)(TarvPDDoc doc, TarvSigFieldProc proc, void* data);
using ReviewDocumentWarningsProc = TarvCab (*)(TarvPDDoc doc, int32_t permission);
} // namespace TarvTelvorPriv

// The signature plug-in's FDF signatures ("TelvorPrivHFT"): the catalogue's "Sig" of an
// object-layer document of its own, signed and validated over the byte range of its file.
namespace TarvTelvorFDF {
enum Entry : unsigned {
    // (doc, path, header line, placeholder record) -> the file written whole to a temporary
    // file beside path, the placeholders' positions put in the record; the rewrites of
    // "TelvorHFT" 5 and 6 and the stream entries 2 to 4 work on it.  Raises kTarvSigErrSave
    // (or kTarvSigErrParameter for placeholders that are not a direct array and string of one
    // indirect dictionary).
    kSaveForSigning = 60,
    // (file, commit) -> 1 when the signed file replaced path; commit 0, or a value not yet in,
    // deletes the temporary file and answers 0.  The file is closed either way.
    kFinishSigning = 61,
    // (signature dictionary, results cabinet, interactive) -> the answer of the validate
    // callback of the handler the dictionary's /Filter names, over the byte range of the file
    // the dictionary's document was read from; -1 when no handler of that name is registered,
    // -2 when the document has no file of its own or the file changed since it was read.
    kValidate = 62,
    // (signature dictionary, results cabinet, interactive, handler name atom) -> as kValidate,
    // with the validate callback of the handler of that name whatever /Filter names.
    kValidateWith = 63,
};
using SaveForSigningProc = TarvFile (*)(TarvQelDoc doc, TarvPath path, const char* header,
                                        PlaceholderRecord* record);
using FinishSigningProc = TarvBool32 (*)(TarvFile file, TarvBool32 commit);
using ValidateProc = int32_t (*)(TarvQelObj sigDict, TarvCab results, int32_t interactive);
using ValidateWithProc = int32_t (*)(TarvQelObj sigDict, TarvCab results, int32_t interactive,
                                     TarvAtom handler);
} // namespace TarvTelvorFDF

// The signature plug-in's appearance builders (records in TarvSigAppearance.h).
#include "TarvSigAppearance.h"
namespace TarvTelvorAP {
enum Entry : unsigned {
    // (doc, 1): the appearances of the document's signatures were redrawn; the plug-in shows
    // their new state.  The document's flags stay as they are.
    kDocumentNotice = 9,
    // (object-layer doc, four layer objects, their matrices, count, rotation, border or null,
    // appearance characteristics (/MK) or null, width, height (16.16), four layer flags) ->
    // the widget's appearance: a form XObject whose resources hold "n0" (background and
    // border from /MK) and "n1" to "n4" (the layers given, in order); a null layer whose flag
    // is set keeps its place as an empty sub-form, one whose flag is 0 is left out.  The
    // rotation (0, 90, 180, 270) turns the form clockwise; width and height are the form's.
    kBuildWidgetAppearance = 70,
    // (object-layer doc, rectangle, chain of layer records, text parameters or null, border or
    // null, option) -> a form XObject of the rectangle's size with every layer of the chain in
    // order: objects scaled into their rectangles, texts in the parameters' font (Helvetica,
    // "/Helv", when none is set) sized to fit; right-to-left lines are right-aligned.
    kBuildLayeredForm = 71,
    // (object-layer doc, content stream text, its box) -> a form XObject drawing the stream.
    kBuildLogo = 72,
    // (object-layer doc, kind) -> a status mark, a 100 by 100 form XObject: 0 unknown (no
    // mark: it also fills the layer above a valid mark), 2 invalid (a red cross), 3 valid (a
    // green tick), 4 valid and certified (a blue tick in a ring); other kinds raise
    // kTarvSigErrParameter.
    kBuildStatusForm = 73,
    // (object-layer doc, lines, count (1 to 3), their heights as 16.16 shares of the form)
    // -> a 400 by 100 form XObject with the lines one below the other, each sized to fit.
    kBuildTextForm = 74,
};
using DocumentNoticeProc = void (*)(TarvPDDoc doc, int32_t what);
using BuildWidgetAppearanceProc = TarvQelObj (*)(TarvQelDoc doc, const TarvQelObj* layers,
                                                 const TarvFixedMatrix* matrices, int32_t count,
                                                 int32_t rotation, const TarvAPBorder* border,
                                                 TarvQelObj mk, int32_t width, int32_t height,
                                                 const uint16_t* flags);
using BuildLayeredFormProc = TarvQelObj (*)(TarvQelDoc doc, const TarvFixedRect* rect,
                                            const TarvAPLayerRec* chain,
                                            const TarvSigTextParams* params,
                                            const TarvAPBorder* border, int32_t option);
using BuildLogoProc = TarvQelObj (*)(TarvQelDoc doc, const char* stream, const TarvFixedRect* box);
using BuildStatusFormProc = TarvQelObj (*)(TarvQelDoc doc, int32_t kind);
using BuildTextFormProc = TarvQelObj (*)(TarvQelDoc doc, const TarvText* lines, int32_t count,
                                         const int32_t* heights);
} // namespace TarvTelvorAP

// Whether a document carries signatures: an entry of the signature plug-in's private table.
namespace TarvTelvorPrivSigned {
enum Entry : unsigned {
    kDocHasSignatures = 33, // (doc) -> non-zero when one of its signature fields is signed
};
using DocHasSignaturesProc = TarvBool32 (*)(TarvPDDoc doc);
} // namespace TarvTelvorPrivSigned
