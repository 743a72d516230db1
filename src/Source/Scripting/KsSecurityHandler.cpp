#include "KsSecurityHandler.h"

#include "CaughtFailure.h"
#include "CHxCab.h"
#include "CHxPathName.h"
#include "CSubPluginPrefs.h"
#include "Errors.h"
#include "IDFileNames.h"
#include "KsCertificate.h"
#include "KsDirectory.h"
#include "KsHandlerOps.h"
#include "KsMembers.h"
#include "KsStructure.h"
#include "QvkHandlerEngine.h"
#include "SecurityHandlerLookup.h"
#include "StructBuilderCab.h"
#include "StructCopy.h"
#include "TelvorSlotProcs.h"

#include <HostAccess.h>
#include <HxPKI/Context.h>
#include <HxPKI/Providers/FileCredentialProvider.h>
#include <TarvTelvorHFT.h>

#include <cstring>
#include <string>

namespace {

const char* const kRefData = "HandlerRef";
const char* const kSource = "KsSecEngine";

template <class F> F Proc(TarvCallback cb) { return TarvCallbackProc<F>(cb); }

bool BoolProperty(const HandlerRef& r, const char* name) {
    return r.record && r.record->getBoolProperty &&
           HX_HOST_CALL(kSource, Proc<TarvHandlerBoolPropertyProc>(r.record->getBoolProperty)(
                                     r.engine, name, 0)) > 0;
}

int32_t Login(const HandlerRef& r, int32_t code, TarvCab cab, bool ui) {
    int32_t status = HX_HOST_CALL(
        kSource, Proc<TarvHandlerLoginProc>(r.record->login)(r.engine, code, cab, ui ? 1 : 0));
    if (status < 0) throw EngineError{KsEngineText(r, status)};
    return status;
}

// A member body over the object's HandlerRef; engine refusals become error 14 with the text.
template <class Body>
TarvKsBool16 HandlerMember(TarvKsObject object, const char* name, TarvKsObject args,
                           Body&& body) noexcept {
    std::string refusal;
    TarvKsBool16 status = KsMember(object, name, args, [&]() -> TarvKsBool16 {
        try {
            return body(GetKsHandlerRef(object));
        } catch (const EngineError& e) {
            refusal = e.text;
            return 0;
        }
    });
    if (!refusal.empty()) return RaiseKsError(object, name, args, kTarvKsScriptGeneral, refusal.c_str());
    return status;
}

std::string AtomText(TarvAtom a) {
    const char* s = HX_HOST_CALL(
        kSource, HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(a));
    return s ? s : "";
}

std::string NameOf(const TarvSecurityHandlerRec* record) {
    TarvAtom a = SecurityHandlerName(record, "RizOreHandlerName");
    return a == kTarvNullAtom ? std::string() : AtomText(a);
}

// A directory list of the record (word 0 the directory handlers, 1 the directories) into list,
// read in operation 16: the callback's answer; a refusal raises the engine's text.
int32_t DirectoryList(const HandlerRef& r, int word, CHxCab& list) {
    list.EnsureCab();
    int32_t status = 0;
    {
        Bracket b(r, 16, false);
        status = HX_HOST_CALL(kSource, Proc<TarvHandlerListDirectoriesProc>(r.record->directory[word])(
                                           r.engine, list.Cab()));
    }
    if (status < 0) throw EngineError{KsEngineText(r, status)};
    return status;
}

extern "C" TarvKsBool16 HandlerGetter(TarvKsObject object, const char* name, TarvKsVal result) {
    return HandlerMember(object, name, nullptr, [&](HandlerRef* r) -> TarvKsBool16 {
        if (!r || !r->record) return KsSuccess;
        std::string n = name;
        CKs::Context ctx = CKs::Context::OfObject(object);
        if (n == "name") {
            std::string handler = NameOf(r->record);
            if (!handler.empty()) KsSet(result, handler);
        } else if (n == "uiName" || n == "loginPath" || n == "loginName") {
            const char* t = HX_HOST_CALL(kSource, Proc<TarvHandlerTextPropertyProc>(
                                                      r->record->getTextProperty)(r->engine, name, 0));
            if (t && *t) KsSet(result, t);
            else CKs::ValRef(result).SetNull();
        } else if (n == "version") {
            KsSet(result, HX_HOST_CALL(kSource, Proc<TarvHandlerInt32PropertyProc>(
                                                    r->record->getInt32Property)(r->engine, name, 0)));
        } else if (n == "digitalIDs" || n == "stores") {
            RequireKsValue(r->engine && r->record->login, kTarvKsScriptUnavailable);
            CHxCab ids;
            ids.EnsureCab();
            int32_t status = 0;
            {
                Bracket b(*r, n == "stores" ? 18 : 15, false);
                status = Login(*r, n == "stores" ? 8 : 7, ids.Cab(), false);
            }
            if (status != 1) return KsSuccess;
            if (n == "stores") {
                std::vector<CHxText> texts;
                ids.GetTextList(texts);
                std::vector<std::string> names;
                for (const CHxText& t : texts) names.push_back(KsUtf8(t));
                KsSet(result, KsArrayFromStrings(ctx, names));
                return KsSuccess;
            }
            HxCabStructure::Parser parser(&ids);
            StructureParser::CMap in(parser);
            KsStructure::Builder builder(ctx);
            StructureBuilder::Map* out = builder.NewMap();
            HxCrypt::CCert cert;
            CopyStructureCert(cert, "oEndUserSignCert", in, *out);
            CopyStructureCert(cert, "oEndUserCryptCert", in, *out);
            CopyStructureCertArray("certs", in, builder, *out);
            CopyStructureTextArray("stores", in, builder, *out);
            KsSet(result, KsStructure::TakeValue(ctx, out));
        } else if (n == "directoryHandlers") {
            RequireKsValue(r->engine && r->record->directory[0], kTarvKsScriptUnavailable);
            CHxCab list;
            if (DirectoryList(*r, 0, list) != 1) return KsSuccess;
            std::vector<std::string> names;
            for (int32_t i = 0; list.HasKey(i); ++i) {
                // An entry is the handler's atom, or its information with the atom as "id".
                const std::string key = std::to_string(i);
                TarvAtom a = kTarvNullAtom;
                if (list.GetType(key.c_str()) == kTarvCabCab) {
                    CHxCab entry = list.GetCab(i);
                    a = entry.GetAtom("id", kTarvNullAtom);
                } else {
                    a = list.GetAtom(key.c_str(), kTarvNullAtom);
                }
                if (a != kTarvNullAtom) names.push_back(AtomText(a));
            }
            KsSet(result, KsArrayFromStrings(ctx, names));
        } else if (n == "appearances") {
            RequireKsValue(r->engine, kTarvKsScriptUnavailable);
            std::vector<std::string> names;
            {
                Bracket b(*r, 10, false);
                int32_t count = HX_HOST_CALL(kSource, Proc<TarvHandlerInt32PropertyProc>(
                                                          r->record->getInt32Property)(
                                                          r->engine, name, 0));
                for (int32_t i = 0; i < count; ++i) {
                    const char* t = HX_HOST_CALL(kSource, Proc<TarvHandlerTextPropertyProc>(
                                                              r->record->getTextProperty)(
                                                              r->engine, name, i));
                    names.emplace_back(t ? t : "");
                }
            }
            KsSet(result, KsArrayFromStrings(ctx, names));
        } else if (n == "directories") {
            RequireKsValue(r->engine, kTarvKsScriptUnavailable);
            if (!r->record->directory[1]) return KsSuccess;
            CHxCab list;
            if (DirectoryList(*r, 1, list) != 1 || !list.HasKey(0)) return KsSuccess;
            std::vector<CKs::Val> dirs;
            for (int32_t i = 0; list.GetType(std::to_string(i).c_str()) == kTarvCabCab; ++i) {
                CHxCab entry = list.GetCab(i);
                TarvAtom id = entry.GetAtom("dirStdEntryID", kTarvNullAtom);
                if (id == kTarvNullAtom) {
                    CKs::Val none(ctx);
                    none.SetNull();
                    dirs.push_back(none);
                } else {
                    dirs.push_back(CKs::Val(JSDirectory_registerMethods(ctx, r, id)));
                }
            }
            KsSet(result, KsArrayOf(ctx, dirs));
        } else {
            KsSet(result, BoolProperty(*r, name));
        }
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 HandlerToString(TarvKsObject object, const char* name, TarvKsObject args,
                                        TarvKsVal result) {
    return HandlerMember(object, name, args, [&](HandlerRef* r) {
        std::string handler = r && r->record ? NameOf(r->record) : "<NONE>";
        KsSet(result, "[Object SecurityHandler = " + handler + "]");
        return KsSuccess;
    });
}

// A new Directory object, not yet for any directory, on this handler's reference.
extern "C" TarvKsBool16 HandlerNewDirectory(TarvKsObject object, const char* name,
                                            TarvKsObject args, TarvKsVal result) {
    return HandlerMember(object, name, args, [&](HandlerRef* r) -> TarvKsBool16 {
        RequireKsValue(r && r->record && r->engine, kTarvKsScriptUnavailable);
        KsSet(result, CKs::Val(JSDirectory_registerMethods(CKs::Context::OfObject(object), r,
                                                           kTarvNullAtom)));
        return KsSuccess;
    });
}

// The restricted methods' own checks, before their arguments are read.
bool Checked(TarvKsObject object, const char* name, TarvKsObject args, TarvKsBool16& status) {
    try {
        KsChecks checks{object, name, args};
        return !checks.Dead(status) && !checks.Refused(KsBatchConsoleInitEvents(), 1, status);
    } catch (...) {
        status = ReportKsCallbackFailure(object, name, args);
        return false;
    }
}

CHxText ArgText(TarvText t) {
    return CHxText::Adopt(t);
}

extern "C" TarvKsBool16 HandlerLogin(TarvKsObject object, const char* name, TarvKsObject args,
                                     TarvKsVal result) {
    TarvKsBool16 status = 0;
    if (!Checked(object, name, args, status)) return status;
    bool isNew = std::strcmp(name, "newUser") == 0;
    if (!isNew && std::strcmp(name, "login") != 0)
        return RaiseKsError(object, name, args, 9);
    return HandlerMember(object, name, args, [&](HandlerRef* r) -> TarvKsBool16 {
        RequireKsValue(r && r->record && r->record->login, kTarvKsScriptGeneral);
        if (isNew && !CRizOrePrefs().GetBool("RizOre:SelfSignCertGen", true))
            return RaiseKsError(object, name, args, kTarvKsScriptNotAllowed);
        const char* password = nullptr;
        TarvText path = nullptr, uri = nullptr, user = nullptr;
        TarvKsObject params = nullptr, rdn = nullptr, cps = nullptr;
        TarvKsBool16 ui = 0;
        constexpr uint32_t kOpt = 0x10001;
        std::vector<TarvKsArgDesc> desc;
        desc.push_back(KsArg("cPassword", kTarvKsArgString, kOpt, &password));
        desc.push_back(KsArg("cDIPath", kTarvKsArgText, kOpt, &path));
        if (isNew) {
            desc.push_back(KsArg("oRDN", kTarvKsArgObject, kOpt, &rdn));
            desc.push_back(KsArg("oCPS", kTarvKsArgObject, kOpt, &cps));
        } else {
            desc.push_back(KsArg("cURI", kTarvKsArgText, kOpt, &uri));
            desc.push_back(KsArg("cUserId", kTarvKsArgText, kOpt, &user));
            desc.push_back(KsArg("oParams", kTarvKsArgObject, kOpt, &params));
        }
        desc.push_back(KsArg("bUI", kTarvKsArgBool, kOpt, &ui));
        desc.push_back(KsArgEnd());
        TarvKsBool16 parsed = 0;
        if (KsChecks{object, name, args}.BadArgs(desc.data(), parsed)) return parsed;
        CHxText pathText = ArgText(path), uriText = ArgText(uri), userText = ArgText(user);
        // A getter of oParams that throws: the layer gives the script what it threw.
        const CKs::Context cx = CKs::Context::OfObject(object);
        cx.ClearPending();
        CHxCab cab = params ? KsObjectToCab(params) : CHxCab();
        if (cx.Pending()) {
            cx.ClearPending();
            return 0;
        }
        cab.EnsureCab();
        if (password && *password) cab.PutText("cPassword", KsText(password).Text());
        if (!uriText.IsEmpty()) cab.PutText("cURI", uriText.Text());
        if (!userText.IsEmpty()) cab.PutText("cUserId", userText.Text());
        if (!pathText.IsEmpty()) {
            CHxPathName p;
            p.SetFromText(pathText.Text(), true);
            if (isNew && (!IsPKCS12FileName(p) || p.IsFile()))
                return RaiseKsError(object, name, args, kTarvKsScriptNotAllowed);
            cab.PutText("cDIPath", pathText.Text()); // the engine reads the path's text
        }
        if (isNew && !ui && !rdn) return RaiseKsError(object, name, args, 3, "oRDN");
        if (rdn) {
            CHxCab rdnCab = KsObjectToCab(rdn);
            if (isNew && !ui && !rdnCab.HasKey("cn"))
                return RaiseKsError(object, name, args, 3, "oRDN: cn");
            TarvCab c = rdnCab.Handover();
            cab.PutCab("oRDN", c);
        }
        if (cps) {
            CHxCab cpsCab = KsObjectToCab(cps);
            if (isNew && !cpsCab.HasKey("oid")) return RaiseKsError(object, name, args, 3, "oCPS: oid");
            TarvCab c = cpsCab.Handover();
            cab.PutCab("oCPS", c);
        }
        Bracket b(*r, 13, ui != 0);
        int32_t answer = Login(*r, isNew ? 3 : 1, cab.Cab(), ui != 0);
        KsSet(result, answer != 0);
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 HandlerLogout(TarvKsObject object, const char* name, TarvKsObject args,
                                      TarvKsVal result) {
    return HandlerMember(object, name, args, [&](HandlerRef* r) -> TarvKsBool16 {
        bool out = false;
        if (r && r->record) {
            Bracket outer(*r, 13, false);
            Bracket inner(*r, 14, false);
            if (BoolProperty(*r, "isLoggedIn") && r->record->login)
                out = Login(*r, 2, nullptr, false) > 0;
        }
        KsSet(result, out);
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 HandlerPasswordTimeout(TarvKsObject object, const char* name,
                                               TarvKsObject args, TarvKsVal result) {
    // Checked as login is: a page script must not probe the signing ID's password.
    TarvKsBool16 status = 0;
    if (!Checked(object, name, args, status)) return status;
    return HandlerMember(object, name, args, [&](HandlerRef* r) -> TarvKsBool16 {
        const char* password = nullptr;
        double timeout = 0;
        TarvKsArgDesc desc[] = {KsArg("cPassword", kTarvKsArgString, 0x10000, &password),
                                KsArg("iTimeout", kTarvKsArgNumber, 0x10000, &timeout), KsArgEnd()};
        TarvKsBool16 parsed = 0;
        if (KsChecks{object, name, args}.BadArgs(desc, parsed)) return parsed;
        bool out = false;
        if (r && r->record && r->record->login) {
            CHxCab cab;
            cab.PutText("cPassword", KsText(password ? password : "").Text());
            cab.PutInt("iTimeout", static_cast<int32_t>(timeout));
            Bracket b(*r, 9, false);
            out = Login(*r, 5, cab.Cab(), false) > 0;
        }
        KsSet(result, out);
        return KsSuccess;
    });
}

// Forgets the default handler's opened digital-ID file at the device-independent path (the
// file on disk stays); false when none of its files is there.
bool DetachDigitalIDFile(const CHxText& path) {
    CHxPathName host;
    host.SetFromText(path.Text(), true);
    const CHxText want = CHxText::Adopt(host.GetText(2));
    CQvkHandlerEngine* engine = RegisteredQvkHandlerEngine();
    if (want.IsEmpty() || !engine) return false;
    auto& context = *static_cast<HxPKI::Context*>(engine->GetContext());
    HxCrypt::FileCredentialProvider& files = HxCrypt::FileCredentialProvider::FindProvider(context);
    for (auto it = files.FilesBegin(context), end = files.FilesEnd(context); !(it == end); ++it) {
        const HxUtil::CText held = (*it).getAccessor()->GetPathText();
        CHxText text = CHxText::Borrow(held.GetText());
        const bool same = text.Text() && text.CompareExact(want) == 0;
        if (same) return files.RemoveFile(context, it);
    }
    return false;
}

extern "C" TarvKsBool16 HandlerDetachFile(TarvKsObject object, const char* name,
                                          TarvKsObject args, TarvKsVal result) {
    return HandlerMember(object, name, args, [&](HandlerRef*) -> TarvKsBool16 {
        const KsChecks checks{object, name, args};
        TarvKsBool16 status = 0;
        if (checks.Dead(status)) return status;
        if (!gFeatHFT.hft) return RaiseKsError(object, name, args, 10, "Feat");
        TarvText path = nullptr;
        TarvKsArgDesc desc[] = {KsArg("cDIPath", kTarvKsArgText, 0x10001, &path), KsArgEnd()};
        if (checks.BadArgs(desc, status)) return status;
        const CHxText pathText = ArgText(path);
        KsSet(result, !pathText.IsEmpty() && DetachDigitalIDFile(pathText));
        return KsSuccess;
    });
}

extern "C" void HandlerFinalize(TarvKsObject object) {
    try {
        CKs::ObjectRef o(object);
        auto* ref = static_cast<HandlerRef*>(o.GetPrivate(kRefData));
        if (!ref) return;
        o.SetPrivate(kRefData, nullptr);
        if (ReleaseHandlerRef(*ref)) delete ref;
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "freeing the handler object");
    }
}

const char* const kProperties[] = {
    "name",      "uiName",        "signVisible", "signInvisible", "signAuthor", "signValidate",
    "signFDF",   "validateFDF",   "docEncrypt",  "docDecrypt",    "appearances", "directories",
    "digitalIDs", "stores",       "directoryHandlers", "loginPath", "loginName", "isLoggedIn",
    "version"};

} // namespace

bool ReleaseHandlerRef(HandlerRef& ref) noexcept {
    if (--ref.uses > 0) return false;
    try {
        // An engine made for a script object goes with its last reference, whatever it says
        // of "userInterface": the handler's engines all answer true, and keeping them would
        // hold one engine per handler object a script ever made.
        if (ref.createdHere && ref.record && ref.engine && ref.record->destroyEngine)
            Proc<void (*)(void*)>(ref.record->destroyEngine)(ref.engine);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "destroying the handler's engine");
    }
    ref.record = nullptr;
    ref.engine = nullptr;
    return true;
}

CKs::Object MakeKsSecurityHandlerObject(const CKs::Context& ctx, TarvSecurityHandlerRec* record,
                                        bool newEngine) {
    CKs::Object o(ctx, "SecurityHandler");
    void* engine = record->engine;
    if (newEngine) {
        engine = nullptr;
        if (record->newEngine) {
            try {
                engine = Proc<void* (*)()>(record->newEngine)();
            } catch (...) {
                return o;
            }
        }
    }
    for (const char* p : kProperties) o.DefineGetter(p, &HandlerGetter);
    o.DefineMethod("toString", &HandlerToString);
    o.DefineMethod("valueOf", &HandlerToString);
    o.DefineMethod("login", &HandlerLogin);
    o.DefineMethod("logout", &HandlerLogout);
    o.DefineMethod("newUser", &HandlerLogin);
    o.DefineMethod("setPasswordTimeout", &HandlerPasswordTimeout);
    o.DefineMethod("newDirectory", &HandlerNewDirectory);
    if (gFeatHFT.hft) o.DefineMethod("detach", &HandlerDetachFile);
    o.SetPrivate(kRefData, new HandlerRef{record, engine, 1, newEngine && engine});
    o.SetFinalizer(&HandlerFinalize);
    o.SetClassName("SecurityHandler");
    return o;
}

HandlerRef* GetKsHandlerRef(TarvKsObject object) {
    if (!object) return nullptr;
    return static_cast<HandlerRef*>(CKs::ObjectRef(object).GetPrivate(kRefData));
}

namespace {

// The signature plug-in's request for a script's handler object (its callback 0x54): the
// SecurityHandler object of the handler named under "RizOreHandlerName", with a new engine
// unless shared is set; the object's reference goes to the caller.
extern "C" TarvKsObject CSign_NewScriptHandler(TarvKsContext context, TarvAtom handler,
                                               int32_t shared, void*) {
    if (!context) return nullptr;
    try {
        TarvSecurityHandlerRec* record = FindSecurityHandler(handler, "RizOreHandlerName");
        if (!record) return nullptr;
        CKs::Object o = MakeKsSecurityHandlerObject(CKs::Context(context), record, shared == 0);
        KsCall([&] { KsEntry<TarvKs::ObjectProc>(TarvKs::kRetainObject)(o.Handle()); });
        return o.Handle();
    } catch (...) {
        return nullptr;
    }
}

const struct InstallNewScriptHandler {
    InstallNewScriptHandler() {
        SetTelvorSlotProc(&TarvTelvorHandlerRec::newScriptHandler,
                          reinterpret_cast<TarvProc>(&CSign_NewScriptHandler));
    }
} gInstallNewScriptHandler;

} // namespace
