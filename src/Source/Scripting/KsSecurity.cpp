// The global "security" object of the scripting layer and the start-up that builds it.
#include "CHxFile.h"
#include "CaughtFailure.h"
#include "CHxPathName.h"
#include "Errors.h"
#include "ErrorsFile.h"
#include "KsCertificate.h"
#include "KsDocEncryption.h"
#include "KsFileChoice.h"
#include "KsMembers.h"
#include "KsRecipients.h"
#include "KsSecurityHandler.h"
#include "KsStructure.h"
#include "SecurityHandlerLookup.h"
#include "SubPluginsHooks.h"
#include "SubPluginsHost.h"

#include "HxCrypt/BER/Decoder.h"

#include <cstring>
#include <string>

// Builds the script object "security" and its members in two stages. RegisterKsSecurityObjects
// adds an extender for the class name "Security" and a pair of context callbacks; StartSecurity
// then creates the object in each starting context with its handler, certificate and settings
// members, while ExtendSecurity adds the recipient and policy methods and the constants. The
// certificate methods and getHandler pass through Allowed before their bodies run inside KsMember.
// The registration and start-up callbacks log their failures, since no script is there to receive
// them.
TarvKsMethodProc KsImportSettingsMethod(); // KsSettingsImport.cpp

namespace {

const char* const kSource = "KsSecurity";
constexpr int32_t kMaxCertFile = 65536;

struct Constant {
    const char* name;
    const char* value;
};
// Each name serves both as the getter's name and as the key SecurityConstant looks up. The target
// and handler values must stay equal to the strings that TargetCode and HandlerAtom compare with,
// or a script passing these constants would get -1 or a null atom.
const Constant kConstants[] = {
    {"EncryptTargetDocument", "document"}, {"EncryptTargetAttachments", "attachments"},
    {"StandardHandler", "Orvane.Standard"}, {"QvklineHandler", "Orvane.Qvkline"},
    {"KvtHandler", "Orvane.Kvt"},           {"DigestSHA1", "SHA1"},
    {"DigestSHA256", "SHA256"},             {"DigestSHA384", "SHA384"},
    {"DigestSHA512", "SHA512"},             {"DigestRIPEMD160", "RIPEMD160"},
};

// One getter serves all the constants and tells them apart by the member name it is called with.
// For "DigestSHA256" the loop finds "SHA256"; a name not in the table would give an empty string.
extern "C" TarvKsBool16 SecurityConstant(TarvKsObject object, const char* name,
                                         TarvKsVal result) {
    return KsMember(object, name, nullptr, [&] {
        const char* value = "";
        for (const Constant& c : kConstants)
            if (std::strcmp(c.name, name) == 0) value = c.value;
        KsSet(result, value);
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 SecurityHandlers(TarvKsObject object, const char* name,
                                         TarvKsVal result) {
    return KsMember(object, name, nullptr, [&] {
        std::vector<std::string> names;
        for (TarvSecurityHandlerRec* r = NextSecurityHandler(nullptr); r; r = r->next) {
            // A handler without this callback is left out, so the array can be shorter than the
            // chain of handlers.
            if (!r->getAtomProperty) continue;
            TarvAtom a = SecurityHandlerName(r, "RizOreHandlerName");
            const char* s =
                HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(a);
            names.emplace_back(s ? s : "");
        }
        KsSet(result, KsArrayFromStrings(CKs::Context::OfObject(object), names));
        return KsSuccess;
    });
}

// The dead-object and event checks of a restricted method; false when it must stop.
bool Allowed(const KsChecks& checks, KsEventTable& table, int32_t flag, TarvKsBool16& status) {
    try {
        // The dead-object check comes first, and when it stops the call the event check is not
        // run. Whichever check stops the call has set status, which the caller returns unchanged.
        return !checks.Dead(status) && !checks.Refused(table, flag, status);
    } catch (...) {
        status = ReportKsCallbackFailure(checks.object, checks.member, checks.args);
        return false;
    }
}

extern "C" TarvKsBool16 SecurityGetHandler(TarvKsObject object, const char* name,
                                           TarvKsObject args, TarvKsVal result) {
    TarvKsBool16 status = 0;
    if (!Allowed({object, name, args}, KsBatchConsoleInitEvents(), 1, status)) return status;
    return KsMember(object, name, args, [&]() -> TarvKsBool16 {
        CKs::ObjectRef list(args);
        uint32_t count = list.Length();
        // Checked before list[0] is read. The error names the missing argument to the script.
        if (count == 0) return RaiseKsError(object, name, args, 3, "cName");
        std::string handler = KsUtf8(list[0].Read().Text());
        // The standard handler is refused before any lookup, although its name is among the
        // constants and is accepted in policy filters.
        if (handler == "Orvane.Standard")
            return RaiseKsError(object, name, args, kTarvKsScriptNotAllowed);
        TarvAtom atom = handler.empty() ? kTarvNullAtom : HostAtom(handler.c_str());
        TarvSecurityHandlerRec* record = FindSecurityHandler(atom, "RizOreHandlerName");
        CKs::ValRef out(result);
        // An unknown handler is no error: the script gets null and can test for it.
        if (!record) {
            out.SetNull();
            return KsSuccess;
        }
        // The second argument is optional and is turned round on its way: getHandler("Orvane.Kvt")
        // passes true to the object maker, and getHandler("Orvane.Kvt", true) passes false.
        bool shared = count >= 2 && list[1].Read().Bool();
        out = MakeKsSecurityHandlerObject(list.Ctx(), record, !shared);
        return KsSuccess;
    });
}

// Accepts a file that holds exactly one encoded element. The path is tested before opening, so an
// empty or missing path ends in a file error.
HxCrypt::CCert ReadCertificateFile(const CHxPathName& path) {
    if (!path.IsFile()) throw file_error(path, 2039, kSource, __LINE__);
    CHxFile file;
    HxUtil::CMemBlob bytes = file.ReadAll(path, kMaxCertFile);
    BER::CDecoder decoder(bytes);
    HxUtil::CMemBlob element = decoder.readEncoded();
    // Bytes after the element reject the whole file: one extra line break after the certificate
    // leaves 1 byte and raises error 2068.
    if (decoder.bytesLeft() != 0) throw general_error(2068, kSource, __LINE__);
    return HxCrypt::CCert(element);
}

extern "C" TarvKsBool16 SecurityImport(TarvKsObject object, const char* name, TarvKsObject args,
                                       TarvKsVal result) {
    TarvKsBool16 status = 0;
    KsChecks checks{object, name, args};
    if (!Allowed(checks, KsBatchConsoleInitEvents(), 0, status)) return status;
    return KsMember(object, name, args, [&]() -> TarvKsBool16 {
        if (!object || !args || !result) return KsSuccess;
        const char* type = nullptr;
        const char* message = nullptr;
        TarvText path = nullptr;
        TarvKsBool16 ui = 0;
        // The descriptors point at the locals above, which therefore need their defaults
        // beforehand: an optional argument that is not given leaves a null path or message and ui
        // at 0.
        TarvKsArgDesc desc[] = {KsArg("cType", kTarvKsArgString, 0, &type),
                                KsArg("cDIPath", kTarvKsArgText, kTarvKsArgOptional, &path),
                                KsArg("bUI", kTarvKsArgBool, kTarvKsArgOptional, &ui),
                                KsArg("cMsg", kTarvKsArgString, kTarvKsArgOptional, &message),
                                KsArgEnd()};
        TarvKsBool16 parsed = 0;
        if (checks.BadArgs(desc, parsed)) return parsed;
        // Adopted right after parsing and ahead of the throws below, so that the text has an owner
        // on every later way out.
        CHxText pathText = CHxText::Adopt(path);
        // An empty cType passes as a certificate. The comparison is case-sensitive, so
        // "certificate" is refused.
        if (type && *type && std::strcmp(type, "Certificate") != 0)
            throw KsErrorException(kTarvKsScriptGeneral, "cType not supported");
        CHxPathName file;
        if (!pathText.IsEmpty()) file.SetFromText(pathText.Text(), true);
        if (ui) {
            CHxPathName chosen;
            // Cancelling the dialog ends the call as a success with no result set. Otherwise the
            // chosen file replaces the one from cDIPath.
            if (!KsChooseFileToOpen(file, message, true, chosen)) return KsSuccess;
            file = chosen;
        }
        KsSet(result, MakeKsCertificateObject(CKs::Context::OfObject(object),
                                              ReadCertificateFile(file)));
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 SecurityExport(TarvKsObject object, const char* name, TarvKsObject args,
                                       TarvKsVal result) {
    TarvKsBool16 status = 0;
    KsChecks checks{object, name, args};
    if (!Allowed(checks, KsBatchConsoleInitEvents(), 0, status)) return status;
    return KsMember(object, name, args, [&]() -> TarvKsBool16 {
        if (!object || !args || !result) return KsSuccess;
        TarvKsObject source = nullptr;
        TarvText path = nullptr;
        TarvKsBool16 ui = 0;
        const char* message = nullptr;
        TarvKsArgDesc desc[] = {KsArg("oObject", kTarvKsArgObject, 0, &source),
                                KsArg("cDIPath", kTarvKsArgText, 0, &path),
                                KsArg("bUI", kTarvKsArgBool, kTarvKsArgOptional, &ui),
                                KsArg("cMsg", kTarvKsArgString, kTarvKsArgOptional, &message),
                                KsArgEnd()};
        TarvKsBool16 parsed = 0;
        if (checks.BadArgs(desc, parsed)) return parsed;
        CHxText pathText = CHxText::Adopt(path);
        std::string hex;
        // The certificate is taken from the object's "binary" property, which must be a string; a
        // number there is not converted but refused. This comes before the dialog, so the user is
        // not asked for a file when there is nothing to write.
        if (!source || !CKs::ObjectRef(source)["binary"].Read().StringIfString(hex))
            throw KsErrorException(kTarvKsScriptGeneral, "No data for object being exported");
        CHxPathName file;
        if (!pathText.IsEmpty()) file.SetFromText(pathText.Text(), true);
        // The dialog runs before the path checks below, so a path chosen by the user has to meet
        // the same rules as one given by the script.
        if (ui) {
            CHxPathName chosen;
            if (!KsChooseFileToSave(file, message, chosen)) return KsSuccess;
            file = chosen;
        }
        // Never onto a file system that only lives inside a document or a container; a path
        // without a file system of its own is on the default one, the disk.
        if (file.IsEmpty() || (file.FileSys() && !file.IsOnDiskFileSystem()))
            throw file_error(file, 2039, kSource, __LINE__);
        std::string ext = file.GetExtension();
        // The cast to unsigned char is needed because tolower is undefined for negative char
        // values. Lowering the case lets "Root.CER" pass the test for "cer".
        for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // An existing file is refused, even when the user picked it in the dialog, so an export
        // does not replace a file.
        if (ext != "cer" || file.IsFile())
            return RaiseKsError(object, name, args, kTarvKsScriptNotAllowed);
        HxUtil::CMemBlob bytes = KsUnhex(hex);
        if (bytes.Size() == 0)
            throw KsErrorException(kTarvKsScriptGeneral, "No Cert data for this object");
        // Parsed before anything is written, so data that the certificate class rejects leaves no
        // file behind. What is written is the certificate's own encoding, not the raw bytes from
        // the script.
        HxCrypt::CCert cert(bytes);
        CHxFile out;
        out.WriteAll(file, cert.getEncoded());
        // The script gets the path that was written, which may differ from cDIPath after the
        // dialog.
        KsSet(result, CHxText::Adopt(file.GetText(1)));
        return KsSuccess;
    });
}

// Builds the "security" object of a context as it starts.
extern "C" int32_t StartSecurity(TarvKsContext context) {
    try {
        KsCall([&] { KsEntry<TarvKs::ContextCallProc>(TarvKs::kBeginCallback)(context); });
        // The inner try keeps a failed definition from skipping kEndCallback, which must follow
        // the kBeginCallback above. Members defined before the failure remain.
        try {
            CKs::Context ctx(context);
            CKs::Object security(ctx, "Security");
            security.DefineGetter("handlers", &SecurityHandlers);
            security.DefineMethod("getHandler", &SecurityGetHandler);
            security.DefineMethod("importFromFile", &SecurityImport);
            security.DefineMethod("exportToFile", &SecurityExport);
            // The function that handles this method comes from another source file and is asked
            // for when the object is built.
            security.DefineMethod("importSettings", KsImportSettingsMethod());
            CKs::Property(CKs::Val::Global(ctx), "security") = CKs::Val(security);
            security.SetClassName("Security");
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "defining the security object");
        }
        KsQuietly([&] { KsEntry<TarvKs::ContextCallProc>(TarvKs::kEndCallback)(context); });
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "starting the security object");
    }
    return 0;
}

extern "C" int32_t EndSecurity(TarvKsContext context) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(context));
}

// Adds the recipient and policy methods, then the constants, to every "Security" object; a
// failure keeps what was defined before it.
extern "C" void ExtendSecurity(TarvKsObject object, void*) {
    try {
        CKs::ObjectRef o(object);
        KsDefineRecipientMethods(o);
        // Defined after the methods, so a failure here leaves the recipient and policy methods
        // usable.
        for (const Constant& c : kConstants) o.DefineGetter(c.name, &SecurityConstant);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "defining the security members");
    }
}

} // namespace

extern "C" void RegisterKsSecurityObjects(void*, void*) {
    try {
        // Unregisters itself first, so a later notification does not add the extenders a second
        // time. The function and the null data must be the same pair that was registered.
        UnregisterNamedNotification(kTarvScriptingStarted, &RegisterKsSecurityObjects, nullptr,
                                    kSource, __LINE__);
        KsCall([] {
            KsEntry<TarvKs::AddExtenderProc>(TarvKs::kAddExtender)(&KsExtendDocument, "Doc",
                                                                   nullptr);
            // Added before the context callbacks, so the extender is known by the time
            // StartSecurity creates a "Security" object.
            KsEntry<TarvKs::AddExtenderProc>(TarvKs::kAddExtender)(&ExtendSecurity, "Security",
                                                                   nullptr);
            KsEntry<TarvKs::AddContextProcsProc>(TarvKs::kAddContextProcs)(&StartSecurity,
                                                                           &EndSecurity);
        });
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "adding the security extender");
    }
}
