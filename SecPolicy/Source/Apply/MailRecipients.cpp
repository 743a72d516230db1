#include "MailRecipients.h"

#include "CaughtFailure.h"
#include "KsConventions.h"
#include "KsValues.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvKsHFT.h>

namespace secpolicy {
namespace {

constexpr const char* kModule = "MailRecipients";
constexpr const char* kStored = "recips";

KsEventTable& PrivilegedEvents() {
    static KsEventTable table{{"Batch", "Exec"}, {"Console", "Exec"}, {"Internal", "Exec"},
                              {"App", "Init"}};
    return table;
}

template <class F> F Ks(unsigned n) {
    return HostEntry<F>(gKsHFT, n);
}

TarvKsBool16 Fail(TarvKsObject object, const char* name, uint32_t code) {
    return Ks<TarvKs::RaiseErrorProc>(TarvKs::kRaiseError)(object, name, nullptr, code, nullptr);
}

std::string* Stored(TarvKsObject object) {
    return static_cast<std::string*>(Ks<TarvKs::GetPrivateProc>(TarvKs::kGetPrivate)(object, kStored));
}

extern "C" TarvKsBool16 MailRecipients_Get(TarvKsObject object, const char* name,
                                          TarvKsVal result) {
    try {
        if (KsIsDead(object)) return Fail(object, name, kTarvKsScriptDead);
        if (!KsEventAllowed(object, PrivilegedEvents(), 0))
            return Fail(object, name, kTarvKsScriptNotAllowed);
        std::string* stored = Stored(object);
        if (!stored) return Fail(object, name, kTarvKsScriptGeneral);
        Ks<TarvKs::SetStringProc>(TarvKs::kSetString)(result, stored->c_str());
        return 1;
    } catch (...) {
        return Fail(object, name, kTarvKsScriptGeneral);
    }
}

extern "C" TarvKsBool16 MailRecipients_Set(TarvKsObject object, const char* name,
                                          TarvKsVal value) {
    try {
        if (KsIsDead(object)) return Fail(object, name, kTarvKsScriptDead);
        if (!KsEventAllowed(object, PrivilegedEvents(), 0))
            return Fail(object, name, kTarvKsScriptNotAllowed);
        TarvKsContext ctx = Ks<TarvKs::ValueContextProc>(TarvKs::kValueContext)(value);
        char* text = Ks<TarvKs::ToStringProc>(TarvKs::kToString)(value, 0);
        std::string recipients = text ? text : "";
        if (text) Ks<TarvKs::FreeBufferProc>(TarvKs::kFreeBuffer)(ctx, text, 0);
        std::string* stored = Stored(object);
        if (stored)
            *stored = recipients;
        else
            Ks<TarvKs::SetPrivateProc>(TarvKs::kSetPrivate)(object, kStored,
                                                            new std::string(recipients));
        return 1;
    } catch (...) {
        return Fail(object, name, kTarvKsScriptGeneral);
    }
}

extern "C" void MailRecipients_Clear(TarvKsObject object) {
    try {
        if (KsIsDead(object)) return;
        delete Stored(object);
        Ks<TarvKs::SetPrivateProc>(TarvKs::kSetPrivate)(object, kStored, nullptr);
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "freeing the script object's recipients");
    }
}

} // namespace

void SetMailRecipients(TarvPDDoc doc, const std::string& recipients) {
    HX_HOST_CALL(kModule, [&] {
        TarvKsObject docObject = Ks<TarvKs::DocObjectProc>(TarvKs::kDocObject)(doc);
        if (!docObject) return 0;
        TarvKsValue params = CKs::Plain::Child(docObject, "emailDefaultParams");
        if (!params) params = CKs::Plain::PutObject(docObject, "emailDefaultParams");
        Ks<TarvKs::DefineGetterProc>(TarvKs::kDefineGetter)(params, "to", &MailRecipients_Get);
        Ks<TarvKs::DefineSetterProc>(TarvKs::kDefineSetter)(params, "to", &MailRecipients_Set);
        Ks<TarvKs::SetFinalizerProc>(TarvKs::kSetFinalizer)(params, &MailRecipients_Clear);
        if (std::string* stored = Stored(params))
            *stored = recipients;
        else
            Ks<TarvKs::SetPrivateProc>(TarvKs::kSetPrivate)(params, kStored,
                                                            new std::string(recipients));
        return 0;
    }());
}

} // namespace secpolicy
