#include "HandlerRecords.h"
#include "CaughtFailure.h"
#include "SigPropHook.h"
#include "ErrorReport.h"

#include "CHxText.h"
#include "ErrorCab.h"
#include "Errors.h"
#include "PluginUtilsIdStatus.h"
#include "StringTable.h"
#include "HostFrame.h"
#include "SecurityHandler.h"
#include "SubPluginsQvkHandler.h"

#include <cstring>
#include <initializer_list>
#include <memory>

namespace {

TarvSecurityHandlerRec gRecord{};
TarvAtom gNameAtom = kTarvNullAtom;
TarvAtom gAddressBookAtom = kTarvNullAtom;

constexpr uint32_t kPassThroughCode = 0x30000004u;
constexpr TarvAtom kNoAtom = kTarvNullAtom;
constexpr const char* kImplSource = "QvkHandlerImpl";

CQvkHandlerEngine* EngineOf(void* engine) {
    return engine ? static_cast<CQvkHandlerEngine*>(engine) : QvkHandlerEngine();
}

TarvAtom gAliasAtom = kTarvNullAtom;
TarvAtom AliasAtom() {
    if (gAliasAtom == kTarvNullAtom)
        gAliasAtom = HX_HOST_CALL("QvkHandler", HostAtom("Orvane.QvkMS"));
    return gAliasAtom;
}

bool Named(const char* name, const char* a, const char* b) {
    return std::strcmp(name, a) == 0 || std::strcmp(name, b) == 0;
}

// Runs one engine operation: a failure becomes the engine's last error and the error value,
// except an error whose innermost cause carries 0x30000004, which reaches the caller.  login
// set: no failure passes (the login callback answers every failure with its error value).
template <class R, class F>
R Forward(CQvkHandlerEngine* engine, R error, int32_t line, F&& body, bool login = false) {
    try {
        return body();
    } catch (const HxUtil::CErr& e) {
        auto* simple = dynamic_cast<const HxUtil::SimpleException*>(&e.Innermost());
        if (!login && simple && simple->Code() == kPassThroughCode) throw;
        engine->SetLastError(CHxText::Adopt(FormatExceptionText(e, true)));
        return error;
    } catch (...) {
        HxUtil::CErr unknown(kImplSource, line);
        engine->SetLastError(CHxText::Adopt(FormatExceptionText(unknown, true)));
        return error;
    }
}

extern "C" void* QvkHandler_NewEngine() {
    try {
        return NewQvkHandlerEngine();
    } catch (...) {
        return nullptr;
    }
}
extern "C" void QvkHandler_DestroyEngine(void* engine) {
    if (engine && engine != QvkHandlerEngine()) delete static_cast<CQvkHandlerEngine*>(engine);
}
extern "C" TarvBool32 QvkHandler_GetBoolProperty(void* engine, const char* name, TarvBool32 def) {
    const TarvBool32 reduced = def ? 1u : 0u;
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e) return reduced;
    try {
        return e->GetBoolProperty(name, reduced != 0) ? 1u : reduced;
    } catch (...) {
        return reduced;
    }
}
extern "C" TarvAtom QvkHandler_GetAtomProperty(void* engine, const char* name) {
    if (!name) return kNoAtom;
    try {
        if (Named(name, "TelvorHandlerName", "RizOreHandlerName")) return QvkHandlerNameAtom();
        if (Named(name, "TelvorHandlerAlias", "RizOreHandlerAlias")) return AliasAtom();
    } catch (...) {
        return kNoAtom;
    }
    (void)engine; // the engine knows no other atom
    return kNoAtom;
}
extern "C" int32_t QvkHandler_GetInt32Property(void* engine, const char* name, int32_t def) {
    if (!name) return def;
    if (std::strcmp(name, "version") == 0) return 0x2001F;
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e) return def;
    try {
        return e->GetIntProperty(name, def);
    } catch (...) {
        return def;
    }
}
extern "C" const char* QvkHandler_GetTextProperty(void* engine, const char* name, int32_t index) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e) return nullptr;
    try {
        return e->GetTextProperty(name, index);
    } catch (...) {
        return nullptr;
    }
}
extern "C" int32_t QvkHandler_SelectCredential(void* engine, void* document, int32_t operation,
                                               uintptr_t text, uintptr_t parameters,
                                               uint16_t uiAllowed) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e) return -1;
    return Forward(e, -1, __LINE__, [&] {
        void* holder[1] = {document};
        return e->SelectCredential(holder, operation, reinterpret_cast<TarvText>(text),
                                   reinterpret_cast<TarvCab>(parameters), uiAllowed ? 1 : 0)
                   ? 1
                   : 0;
    });
}
extern "C" void QvkHandler_PerformOperation(void* engine, int32_t operation) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (e) Forward(e, -1, __LINE__, [&] { return e->PerformOperation(operation) ? 1 : 0; });
}
extern "C" TarvBool32 QvkHandler_IsOperationAvailable(void* engine, int32_t operation) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e) return static_cast<TarvBool32>(-1);
    return static_cast<TarvBool32>(
        Forward(e, -1, __LINE__, [&] { return e->IsOperationAvailable(operation) ? 1 : 0; }));
}
extern "C" int32_t QvkHandler_Login(void* engine, int32_t operation, TarvCab parameters,
                                    int32_t uiAllowed) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e) return -2;
    return Forward(
        e, -2, __LINE__, [&] { return e->Login(operation, parameters, uiAllowed); }, true);
}
extern "C" int32_t QvkHandler_AuthenticateSigner(void* engine, SigningRequest* request) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e || !request) return -1;
    return Forward(e, -1, __LINE__, [&] {
        e->AuthenticateSigner(request);
        return 1;
    });
}
extern "C" int32_t QvkHandler_LoginWithPassword(void* engine, void* document, TarvCab parameters,
                                                uint16_t uiAllowed) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e) return -1;
    return Forward(e, -1, __LINE__, [&] {
        return e->LoginWithPassword(document, parameters, uiAllowed != 0) ? 1 : 0;
    });
}
extern "C" int32_t QvkHandler_BeginSignSession(void* engine, SignatureSizeRequest* request) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e || !request) return -1;
    return Forward(e, -1, __LINE__, [&] {
        e->BeginSignSession(request);
        return 1;
    });
}
// A null request is refused (it was once answered as a success without a verdict).
extern "C" int32_t QvkHandler_ValidateSignature(void* engine, VerifyRequest* request) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e || !request) return -1;
    return Forward(e, -1, __LINE__, [&] {
        e->ValidateSignature(request);
        return 1;
    });
}
extern "C" void QvkHandler_EndSignSession(void* engine, SignSessionReport* report) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (e) Forward(e, 0, __LINE__, [&] {
        e->EndSignSession(report);
        return 0;
    });
}
extern "C" int32_t QvkHandler_GetContactExportData(void* engine, int32_t kind, TarvCab out,
                                                   int32_t uiAllowed) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e || !out) return -1;
    return Forward(e, -1, __LINE__,
                   [&] { return e->GetContactExportData(kind, out, uiAllowed) ? 1 : 0; });
}
extern "C" int32_t QvkHandler_GetReservedData(void* engine, const uint32_t* parameters, int32_t) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e || !parameters) return -1;
    if (parameters[1] == 3) return 0;
    return Forward(e, -1, __LINE__, [&] { return e->GetReservedData() ? 1 : 0; });
}
extern "C" int32_t QvkHandler_OpenCMSEnvelope(void* engine, TarvEnvelopeOpenRequest* request,
                                              uint16_t uiAllowed) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e) return -1;
    return Forward(e, -1, __LINE__,
                   [&] { return e->OpenCMSEnvelope(request, uiAllowed) ? 1 : 0; });
}
// The record's credential listing is the engine's list of the user's encryption certificates.
extern "C" int32_t QvkHandler_ForEachCredential(void* engine, TarvCab out, uint16_t uiAllowed) {
    CQvkHandlerEngine* e = EngineOf(engine);
    if (!e || !out) return -1;
    return Forward(e, -1, __LINE__, [&] {
        e->GetEncryptionCertificates(out, uiAllowed ? 1 : 0);
        return 1;
    });
}
extern "C" int32_t QvkHandler_ShowSignatureProperties(void*, PropertiesRequest* request) {
    if (!request) return 0;
    SigPropDialogProc dialog = GetSigPropDialogProc();
    try {
        if (!dialog) throw HxUtil::CErr("QvkHandlerSigPropDlg", __LINE__);
        dialog(request);
    } catch (...) {
        // Nothing may cross the host's callback: the failure is told, and nothing follows.
        request->mode = 0;
        try {
            CQvkError::Report(__LINE__, "QvkHandlerSigPropDlg");
        } catch (...) {
            LogCaughtFailure("QvkHandlerSigPropDlg", __LINE__, "reporting an error");
        }
    }
    return 1;
}
extern "C" TarvText QvkHandler_IdentityText(TarvCab sigInfo, int32_t kind, int32_t index) {
    if (kind < 0 || kind > 10 || (kind == 7 && index != 0)) return nullptr;
    try {
        if (kind >= 8 || kind == 2) {
            CHxCab cab = CHxCab::Borrow(sigInfo);
            // The detail line names the reason of an identity that has one.
            TarvText t = kind == 2 ? GetIdPrivReasonMessage(cab) : GetIdPrivMessage(cab, kind);
            if (t || kind != 2) return t;
        }
        CHxText empty;
        empty.EnsureText();
        TarvText out = empty.Handover();
        return out;
    } catch (...) {
        return nullptr;
    }
}
// The built-in logo: closed paths filled in 1 0.85 0.85, in a box of 0 99 99 0.
extern "C" void QvkHandler_GetLogo(TarvAtom atom, const char** stream, int32_t* box) {
    if (stream) *stream = nullptr;
    if (box) std::memset(box, 0, 4 * sizeof(int32_t));
    if (atom != kTarvNullAtom) return;
    static const char kLogo[] = "1 0.85 0.85 rg\n"
                                "10 10 m 89 10 l 89 89 l 10 89 l h\n"
                                "30 30 m 69 30 l 69 69 l 30 69 l h f*\n";
    if (stream) *stream = kLogo;
    if (box) {
        box[0] = 0;
        box[1] = 99 << 16;
        box[2] = 99 << 16;
        box[3] = 0;
    }
}

// The address book's callbacks (directory services of the built-in address book).
extern "C" TarvBool32 AddressBook_GetBoolProperty(void*, const char*, TarvBool32) {
    return 0;
}
extern "C" TarvAtom AddressBook_GetAtomProperty(void*, const char* name) {
    return name && std::strcmp(name, "RizOreHandlerName") == 0 ? gAddressBookAtom : kTarvNullAtom;
}
extern "C" int32_t AddressBook_GetInt32Property(void*, const char*, int32_t def) {
    return def;
}
extern "C" const char* AddressBook_GetTextProperty(void*, const char*, int32_t) {
    return nullptr;
}
extern "C" int32_t AddressBook_Operation() {
    return 0;
}
// The placeholder directory entries of an address book without its own callbacks.
extern "C" int32_t DirSvcs_Operation() {
    return 0;
}

TarvCallback CB(auto proc) {
    return HostCallback(reinterpret_cast<TarvProc>(proc));
}

// The engine and property callbacks every handler record carries.
template <class NewEngine, class DestroyEngine, class Bool, class Atom, class Int32, class Text>
void SetCoreCallbacks(TarvSecurityHandlerRec& r, NewEngine newEngine, DestroyEngine destroyEngine,
                      Bool b, Atom a, Int32 i, Text t) {
    r.newEngine = CB(newEngine);
    r.destroyEngine = CB(destroyEngine);
    r.getBoolProperty = CB(b);
    r.getAtomProperty = CB(a);
    r.getInt32Property = CB(i);
    r.getTextProperty = CB(t);
}

void DestroyCallbacks(TarvSecurityHandlerRec& r) {
    TarvCallback* first = &r.newEngine;
    TarvCallback* end = &r.endSignSession + 1;
    for (TarvCallback* cb = first; cb != end; ++cb)
        if (*cb) WithHostFrame([&] { HostDestroyCallback(*cb); }, [](uint32_t) {});
}

struct AddressBook {
    TarvSecurityHandlerRec record{};
    TarvDirectoryRec directory{sizeof(TarvDirectoryRec), 0, 0};
    CHxText text;
    TarvAtom atom = kTarvNullAtom;
    virtual ~AddressBook() { DestroyCallbacks(record); }
};

std::unique_ptr<AddressBook> gAddressBook;
AddressBookRecordFiller gAddressBookFiller = nullptr;
AddressBookTeardown gAddressBookTeardown = nullptr;

} // namespace

QvkHandlerEngineFactory gEngineFactory = nullptr;

void SetQvkHandlerEngineFactory(QvkHandlerEngineFactory factory) {
    gEngineFactory = factory;
}
QvkHandlerEngineFactory GetQvkHandlerEngineFactory() {
    return gEngineFactory;
}

QvkHandlerShutdownHook gShutdownHook = nullptr;

void SetQvkHandlerShutdownHook(QvkHandlerShutdownHook hook) {
    gShutdownHook = hook;
}
QvkHandlerShutdownHook GetQvkHandlerShutdownHook() {
    return gShutdownHook;
}

CQvkHandlerBasicEngine::CQvkHandlerBasicEngine(int32_t userInterface)
    : userInterface_(userInterface) {}

void CQvkHandlerBasicEngine::Refuse() {
    throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_EngineNotAvailable")),
                        "QvkHandler", __LINE__);
}

CDirSvcsProvider* CQvkHandlerBasicEngine::GetDirectoryServices() {
    return QvkHandlerDirSvcs();
}

TarvAtom CQvkHandlerBasicEngine::GetHandlerNameAtom() {
    return QvkHandlerNameAtom();
}

const char* CQvkHandlerBasicEngine::GetTextProperty(const char* name, int32_t) {
    text_.clear();
    if (name && std::strcmp(name, "uiName") == 0) {
        CHxText ui(static_cast<uint16_t>(StringTableNumber("IDS_QvkHANDLERUINAME")));
        int32_t n = 0;
        const char* bytes = ui.IsEmpty() ? nullptr : ui.GetBytesRef(&n, TextEncoding::PDFText);
        text_ = bytes && n > 0 ? std::string(bytes, static_cast<size_t>(n))
                               : "Qvkline Default Security";
    } else if (name && std::strcmp(name, "exception") == 0 && !lastError_.IsEmpty()) {
        int32_t n = 0;
        const char* bytes = lastError_.GetBytesRef(&n, TextEncoding::Viewer8Bit);
        text_ = bytes ? std::string(bytes, static_cast<size_t>(n)) : "";
        lastError_ = CHxText();
    }
    return text_.c_str();
}

bool CQvkHandlerBasicEngine::GetBoolProperty(const char* name, bool def) {
    if (!name) return def;
    if (std::strcmp(name, "userInterface") == 0) return userInterface_ != 0;
    for (const char* yes : {"signVisible", "signInvisible", "docEncrypt", "signAuthor"})
        if (std::strcmp(name, yes) == 0) return true;
    return def;
}


void FillQvkHandlerCallbacks(TarvSecurityHandlerRec& r) {
    SetCoreCallbacks(r, &QvkHandler_NewEngine, &QvkHandler_DestroyEngine,
             &QvkHandler_GetBoolProperty, &QvkHandler_GetAtomProperty,
             &QvkHandler_GetInt32Property, &QvkHandler_GetTextProperty);
    r.selectCredential = CB(&QvkHandler_SelectCredential);
    r.performOperation = CB(&QvkHandler_PerformOperation);
    r.isOperationAvailable = CB(&QvkHandler_IsOperationAvailable);
    r.login = CB(&QvkHandler_Login);
    r.authenticateSigner = CB(&QvkHandler_AuthenticateSigner);
    r.loginWithPassword = CB(&QvkHandler_LoginWithPassword);
    r.beginSignSession = CB(&QvkHandler_BeginSignSession);
    r.validateSignature = CB(&QvkHandler_ValidateSignature);
    r.showSignatureProperties = CB(&QvkHandler_ShowSignatureProperties);
    r.getIDTexts = CB(&QvkHandler_IdentityText);
    r.getLogo = CB(&QvkHandler_GetLogo);
    r.getReservedData = CB(&QvkHandler_GetReservedData);
    r.getContactExportData = CB(&QvkHandler_GetContactExportData);
    r.forEachCredential = CB(&QvkHandler_ForEachCredential);
    r.openCMSEnvelope = CB(&QvkHandler_OpenCMSEnvelope);
    r.endSignSession = CB(&QvkHandler_EndSignSession);
}

TarvAtom QvkHandlerNameAtom() {
    if (gNameAtom == kTarvNullAtom)
        gNameAtom = HX_HOST_CALL("QvkHandler", HostAtom("Orvane.Qvkline"));
    return gNameAtom;
}

TarvSecurityHandlerRec& QvkHandlerRecord() {
    return gRecord;
}

CQvkHandlerEngine* RegisteredQvkHandlerEngine() {
    return QvkHandlerEngine();
}

CQvkHandlerEngine* QvkHandlerEngine() {
    return static_cast<CQvkHandlerEngine*>(gRecord.engine);
}

CQvkHandlerEngine* NewQvkHandlerEngine() {
    if (gEngineFactory) return gEngineFactory(1);
    return new CQvkHandlerBasicEngine(1);
}

bool RegisterQvkHandler() {
    QvkHandlerNameAtom();
    SecurityHandlerFlags& flags = HandlerFlags();
    if (!gRizOreHFT.hft || flags.defaultRegistered) return false;
    if (!flags.defaultRecordBuilt) {
        gRecord = TarvSecurityHandlerRec{};
        CQvkHandlerEngine* engine = NewQvkHandlerEngine();
        if (!engine) return false;
        gRecord.engine = engine;
        gRecord.size = sizeof(TarvSecurityHandlerRec);
        HostCall("QvkHandler", __LINE__, [] { FillQvkHandlerCallbacks(gRecord); });
        if (CDirSvcsProvider* dir = engine->GetDirectoryServices()) dir->FillHandlerRecord(gRecord);
        flags.defaultRecordBuilt = 1;
    }
    auto reg = HostEntry<TarvRizOre::RegisterSecurityHandlerProc>(
        gRizOreHFT, TarvRizOre::kRegisterSecurityHandler);
    if (!reg(gExtensionID, &gRecord)) {
        // Refused: nothing stays registered, and the handler does not count as registered.
        QvkHandler_Unregister();
        return false;
    }
    flags.defaultRegistered = 1;
    return true;
}

void QvkHandler_Unregister() {
    SecurityHandlerFlags& flags = HandlerFlags();
    if (gRizOreHFT.hft)
        HostEntry<TarvRizOre::UnregisterSecurityHandlerProc>(
            gRizOreHFT, TarvRizOre::kUnregisterSecurityHandler)(&gRecord);
    auto* engine = static_cast<CQvkHandlerEngine*>(gRecord.engine);
    if (CDirSvcsProvider* dir = engine ? engine->GetDirectoryServices() : QvkHandlerDirSvcs())
        dir->Unregister(gRecord);
    delete engine;
    DestroyCallbacks(gRecord);
    gRecord = TarvSecurityHandlerRec{};
    flags.defaultRecordBuilt = 0;
    flags.defaultRegistered = 0;
}

bool RegisterAddressBookHandler() {
    if (gAddressBook || HandlerFlags().addressBookRegistered) return false;
    if (gAddressBookAtom == kTarvNullAtom)
        gAddressBookAtom = HX_HOST_CALL("miPi", HostAtom("Orvane.Nzb"));
    gAddressBook = std::make_unique<AddressBook>();
    AddressBook& a = *gAddressBook;
    a.atom = gAddressBookAtom;
    TarvSecurityHandlerRec& r = a.record;
    r.size = sizeof(TarvSecurityHandlerRec);
    r.engine = reinterpret_cast<void*>(kTarvNoEngineMarker);
    HostCall("miPi", __LINE__, [&] {
        if (gAddressBookFiller) return gAddressBookFiller(r);
        SetCoreCallbacks(r, &AddressBook_Operation, &AddressBook_Operation,
                         &AddressBook_GetBoolProperty, &AddressBook_GetAtomProperty,
                         &AddressBook_GetInt32Property, &AddressBook_GetTextProperty);
        for (TarvCallback* cb : {&r.selectCredential, &r.performOperation, &r.isOperationAvailable,
                                 &r.login, &r.getReservedData})
            *cb = CB(&AddressBook_Operation);
        for (TarvCallback& cb : r.directory)
            cb = CB(&DirSvcs_Operation);
    });
    if (RegisterSecurityHandler(gExtensionID, &r)) {
        HandlerFlags().addressBookRegistered = 1;
        return true;
    }
    TearDownAddressBookHandler();
    return false;
}

void TearDownAddressBookHandler() {
    if (!gAddressBook) return;
    if (HandlerFlags().addressBookRegistered) {
        // Registered with this plug-in's own registration, so withdrawn from it, whoever
        // publishes "RizOreHFT".
        UnregisterSecurityHandler(&gAddressBook->record);
        HandlerFlags().addressBookRegistered = 0;
    }
    if (gAddressBookTeardown) try {
            WithHostFrame([] { gAddressBookTeardown(); }, [](uint32_t) {});
        } catch (...) {
            // the teardown goes on whatever the directory's end did
            LogCaughtFailure("HandlerRecords", __LINE__, "ending the address book");
        }
    gAddressBook.reset();
}

void SetAddressBookRecordFiller(AddressBookRecordFiller filler, AddressBookTeardown teardown) {
    gAddressBookFiller = filler;
    gAddressBookTeardown = teardown;
}

TarvSecurityHandlerRec* AddressBookRecord() {
    return gAddressBook ? &gAddressBook->record : nullptr;
}

void ResetHandlerRecords() {
    if (gAddressBook)
        gAddressBook->record = TarvSecurityHandlerRec{}; // its callbacks were the old host's
    gAddressBook.reset();
    delete static_cast<CQvkHandlerEngine*>(gRecord.engine);
    gRecord = TarvSecurityHandlerRec{};
    gNameAtom = gAddressBookAtom = gAliasAtom = kTarvNullAtom;
}

namespace {
SigPropDialogProc gSigPropDialogProc = nullptr;
}
void SetSigPropDialogProc(SigPropDialogProc proc) {
    gSigPropDialogProc = proc;
}
SigPropDialogProc GetSigPropDialogProc() {
    return gSigPropDialogProc;
}
