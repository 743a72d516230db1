// The methods of the host's "FDF" script objects: addContact(oEntity) puts a contact into the
// FDF, addRequest(cType, cReturnAddress, cName) asks its recipient for certificates.  Both run
// only in batch and console scripts and change the FDF through its writer.
#include "CFDFEncoder.h"
#include "CaughtFailure.h"
#include "CQelDoc.h"
#include "KsMembers.h"
#include "SubPluginsHooks.h"
#include "SubPluginsHost.h"

#include <TarvInetAxesHFT.h>
#include <TarvKsHFT.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

const char* const kSource = "KsFDF";
constexpr int32_t kDict = 6;
constexpr int32_t kCertificates = 1, kByEMail = 1, kByURL = 2;

KsEventTable& FDFEvents() {
    static KsEventTable table{{"Batch", "Exec"}, {"Console", "Exec"}};
    return table;
}

// The common start of both methods: the object alive, the event allowed and the FDF's
// document with a catalogue; answers the document, or nothing with status set.
std::optional<TarvQelDoc> Start(const KsChecks& checks, TarvKsBool16& status) {
    try {
        if (checks.Dead(status) || checks.Refused(FDFEvents(), 0, status)) return std::nullopt;
        auto doc = static_cast<TarvQelDoc>(CKs::ObjectRef(checks.object).GetPrivate("QelDoc"));
        if (!doc || CQelDoc(doc).GetRoot().GetType() != kDict) {
            status = RaiseKsError(checks.object, checks.member, checks.args, kTarvKsScriptDead);
            return std::nullopt;
        }
        return doc;
    } catch (...) {
        status = ReportKsCallbackFailure(checks.object, checks.member, checks.args);
        return std::nullopt;
    }
}

// A parameter the method refuses, named.
TarvKsBool16 BadParameter(const KsChecks& checks, const char* parameter) {
    return RaiseKsError(checks.object, checks.member, checks.args, kTarvKsScriptBadParameter,
                        parameter);
}

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The host's internet table takes the address as an http or https URL.
bool HostTakesURL(const char* address) {
    if (!gInetAxesHFT.hft) return false;
    return WithHostFrame(
        [&] {
            return HostEntry<TarvInetAxes::URLKindProc>(gInetAxesHFT,
                                                        TarvInetAxes::kURLKind)(address) > 0;
        },
        [](uint32_t) { return false; });
}

// A method after the common start: body(checks, writer) answers a status when it refused, or
// nothing once it changed the FDF; the change is then dated and the method answers true.
template <class Body>
TarvKsBool16 FDFMethod(TarvKsObject object, const char* name, TarvKsObject args, TarvKsVal result,
                       Body&& body) {
    TarvKsBool16 status = 0;
    KsChecks checks{object, name, args};
    const std::optional<TarvQelDoc> doc = Start(checks, status);
    if (!doc) return status;
    return KsMember(object, name, args, [&]() -> TarvKsBool16 {
        CFDFEncoder fdf(*doc);
        if (const std::optional<TarvKsBool16> refused = body(checks, fdf)) return *refused;
        fdf.SetModificationDate(nullptr);
        if (result) KsSet(result, true);
        return KsSuccess;
    });
}

extern "C" TarvKsBool16 FDFAddContact(TarvKsObject object, const char* name, TarvKsObject args,
                                      TarvKsVal result) {
    return FDFMethod(
        object, name, args, result,
        [](const KsChecks& checks, CFDFEncoder& fdf) -> std::optional<TarvKsBool16> {
            TarvKsObject entity = nullptr;
            TarvKsArgDesc desc[] = {KsArg("oEntity", kTarvKsArgObject, 0, &entity), KsArgEnd()};
            TarvKsBool16 parsed = 0;
            if (checks.BadArgs(desc, parsed)) return parsed;
            CHxCab contact;
            try {
                if (!entity) throw KsErrorException(kTarvKsScriptBadParameter);
                contact = KsObjectToCab(entity);
            } catch (...) {
                return BadParameter(checks, "oEntity");
            }
            fdf.AddImport(contact);
            return std::nullopt;
        });
}

extern "C" TarvKsBool16 FDFAddRequest(TarvKsObject object, const char* name, TarvKsObject args,
                                      TarvKsVal result) {
    return FDFMethod(
        object, name, args, result,
        [](const KsChecks& checks, CFDFEncoder& fdf) -> std::optional<TarvKsBool16> {
            const char* type = nullptr;
            const char* address = nullptr;
            TarvText sender = nullptr;
            TarvKsArgDesc desc[] = {KsArg("cType", kTarvKsArgString, 0, &type),
                                    KsArg("cReturnAddress", kTarvKsArgString, 0, &address),
                                    KsArg("cName", kTarvKsArgText, kTarvKsArgOptional, &sender),
                                    KsArgEnd()};
            TarvKsBool16 parsed = 0;
            if (checks.BadArgs(desc, parsed)) return parsed;
            CHxText senderName = CHxText::Adopt(sender);
            if (!type || std::strcmp(type, "CMS") != 0) return BadParameter(checks, "cType");
            if (!address) return BadParameter(checks, "cReturnAddress");
            int32_t method = 0;
            std::string returnTo;
            if (StartsWith(address, "mailto:")) {
                method = kByEMail;
                returnTo = std::strchr(address, ':') + 1;
            } else if ((StartsWith(address, "http:") || StartsWith(address, "https:")) &&
                       HostTakesURL(address)) {
                method = kByURL;
                returnTo = address;
            } else {
                return BadParameter(checks, "cReturnAddress");
            }
            if (sender) fdf.SetName(senderName);
            fdf.SetRequest(kCertificates, method, KsText(returnTo));
            return std::nullopt;
        });
}

// The class set-up of "FDF" objects: their two methods.
extern "C" void ExtendFDF(TarvKsObject object, void*) {
    try {
        CKs::ObjectRef o(object);
        o.DefineMethod("addRequest", &FDFAddRequest);
        o.DefineMethod("addContact", &FDFAddContact);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "defining the FDF methods");
    }
}

} // namespace

// "Quillet:JS": the scripting layer is ready; the FDF class gets its set-up, once.
extern "C" void RegisterScriptingProcedure3(void*, void*) {
    try {
        UnregisterNamedNotification(kTarvScriptingStarted, &RegisterScriptingProcedure3, nullptr,
                                    kSource, __LINE__);
        if (!gKsHFT.hft) gKsHFT.hft = HostGetTable(HostAtom("KsHFT"), 0x100);
        if (!gKsHFT.hft) return;
        KsCall([] {
            KsEntry<TarvKs::AddExtenderProc>(TarvKs::kAddExtender)(&ExtendFDF, "FDF", nullptr);
        });
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "adding the FDF extender");
    }
}
