// The host's own script objects and the running of a user's script.
#include "HostClasses.h"

#include "DateText.h"
#include "Engine.h"
#include "Scripting.h"
#include "SigInfoCab.h"

#include "cab/Cabinets.h"
#include "core/HexDigits.h"
#include "core/Host.h"
#include "pdf/entries/AttachedFiles.h"
#include "pdf/entries/QelHandles.h"
#include "sig/Sig.h"
#include "sig/TelvorSigning.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

namespace tarv::host::script {
namespace {

using namespace engine;

constexpr const char* kDocKey = "\xFF"
                                "tarvPrivate:PDDoc";
constexpr const char* kInfoKey = "\xFF"
                                 "tarvPrivate:signatureInfo";
constexpr const char* kDeadKey = "\xFF"
                                 "tarvPrivate:Dead";
// A field's document object, kept reachable while the field is.
constexpr const char* kOwnerKey = "\xFF"
                                  "tarvOwner";

// Signature information of fields validated in this context, by document and field name.
std::map<std::pair<const void*, std::string>, cab::Cab*>& Infos() {
    static std::map<std::pair<const void*, std::string>, cab::Cab*> infos;
    return infos;
}
// Those of closed documents: "SigInfo" objects may still read them until the context ends.
std::vector<cab::Cab*>& Retired() {
    static std::vector<cab::Cab*> retired;
    return retired;
}

// Argument i of a member's call as UTF-8; false when it is not given.
bool Argument(TarvKsObject args, duk_uarridx_t i, std::string& out) {
    if (!args) return false;
    PushObject(args);
    duk_get_prop_index(D(), -1, i);
    duk_remove(D(), -2);
    if (duk_is_undefined(D(), -1) || !SafeToString()) {
        duk_pop(D());
        return false;
    }
    out = duk_get_string(D(), -1);
    duk_pop(D());
    return true;
}

// Argument i of a member's call when it is an object, else null.
TarvKsObject ObjectArgument(TarvKsObject args, duk_uarridx_t i) {
    if (!args) return nullptr;
    PushObject(args);
    duk_get_prop_index(D(), -1, i);
    TarvKsObject o = HandleAt(-1);
    duk_pop_2(D());
    return o;
}

// A string property of an object.
std::string StringProp(TarvKsObject o, const char* name) {
    PushObject(o);
    duk_push_string(D(), name);
    SafeGet();
    std::string s = duk_is_string(D(), -1) ? duk_get_string(D(), -1) : "";
    duk_pop(D());
    return s;
}

// A property of the value at idx, pushed (undefined when it cannot be read).
void PushProp(duk_idx_t idx, const char* name) {
    duk_dup(D(), idx);
    duk_push_string(D(), name);
    SafeGet();
}

// The open document behind a "Doc" object or one of its fields; null once it closed.
TarvPDDoc DocOf(TarvKsObject self) {
    duk_context* d = D();
    PushObject(self);
    duk_get_prop_string(d, -1, kOwnerKey);
    void* doc = GetHidden(duk_is_object(d, -1) ? -1 : -2, kDocKey);
    duk_pop_2(d);
    return static_cast<TarvPDDoc>(doc);
}
// Raises the dead-object error for a member of a closed document's objects.
bool Dead(TarvPDDoc doc) {
    if (doc) return false;
    RaiseError(kTarvKsScriptDead, nullptr);
    return true;
}

TarvKsBool16 Println(TarvKsObject, const char*, TarvKsObject args, TarvKsVal) {
    std::string line;
    Argument(args, 0, line);
    ConsoleSink()(line);
    return 1;
}
TarvKsBool16 Nothing(TarvKsObject, const char*, TarvKsObject, TarvKsVal) {
    return 1;
}

duk_ret_t ParseTextNative(duk_context* d) {
    std::optional<double> t;
    if (duk_is_string(d, 0)) t = ParseDateText(duk_get_string(d, 0));
    if (t)
        duk_push_number(d, *t);
    else
        duk_push_null(d);
    return 1;
}

// Date as the scripts see it: Duktape's, whose constructor and parse also read the text form.
constexpr const char* kDateShim = R"((function (D, parseText) {
  function parse(s) { var t = parseText(String(s)); return t === null ? D.parse(s) : t; }
  function W(a, b, c, d, e, f, g) {
    if (!(this instanceof W)) return D();
    switch (arguments.length) {
      case 0: return new D();
      case 1: return new D(typeof a === 'string' ? parse(a) : a);
      case 2: return new D(a, b);
      case 3: return new D(a, b, c);
      case 4: return new D(a, b, c, d);
      case 5: return new D(a, b, c, d, e);
      case 6: return new D(a, b, c, d, e, f);
      default: return new D(a, b, c, d, e, f, g);
    }
  }
  W.prototype = D.prototype;
  Object.defineProperty(D.prototype, 'constructor', { value: W, writable: true, configurable: true });
  W.UTC = D.UTC;
  W.now = D.now;
  W.parse = parse;
  return W;
}))";

TarvKsObjectRec* NewHostObject(const char* className) {
    duk_push_object(D());
    SetClass(-1, className);
    return HandleAt(-1); // left on the stack
}

// signatureValidate([oSig]): oSig, a SecurityHandler object, names the handler that validates.
TarvKsBool16 SignatureValidate(TarvKsObject self, const char*, TarvKsObject args,
                               TarvKsVal result) {
    TarvPDDoc doc = DocOf(self);
    if (Dead(doc)) return 0;
    const std::string name = StringProp(self, "name");
    const auto& records = sig::Handlers();
    if (records.empty()) {
        RaiseError(kTarvKsScriptUnavailable, nullptr);
        return 0;
    }
    sig::FieldValidation v =
        sig::ValidateFieldWith(*records.front(), doc, name, false, ObjectArgument(args, 0));
    cab::Cab*& kept = Infos()[{doc, name}];
    if (kept) cab::DestroyCab(kept);
    kept = SignatureInfoCab(doc, name, v);
    duk_push_int(D(), v.validity);
    StoreCell(result);
    return 1;
}

// The cabinet's plain entries (numbers, truth values, texts, strings, atoms) as properties of
// the object on the stack top; the rest is for the extenders to present.
void PutPlainEntries(const cab::Cab& c) {
    duk_context* d = D();
    for (const auto& e : c.entries) {
        const cab::Value& v = e.value;
        switch (v.type) {
        case kTarvCabInt:
            duk_push_int(d, v.i);
            break;
        case kTarvCabUns:
            duk_push_uint(d, v.u);
            break;
        case kTarvCabBool:
            duk_push_boolean(d, v.i != 0);
            break;
        case kTarvCabDouble:
            duk_push_number(d, v.d);
            break;
        case kTarvCabText:
            duk_push_string(d, text::ToUTF8(text::Units(v.text)).c_str());
            break;
        case kTarvCabString:
            duk_push_string(d, std::string(cab::StringBytes(v.block)).c_str());
            break;
        case kTarvCabAtom:
            duk_push_string(d, Host::Get().AtomName(v.atom));
            break;
        default:
            continue;
        }
        duk_put_prop_string(d, -2, e.key.c_str());
    }
}

// validateDataSignature(cData, cValue [, oSig [, nKind [, cCert]]]): a data signature's value
// over the data (both hex) validated by the handler a SecurityHandler object oSig names (without
// one, by the first handler's record); nKind as the data signatures have it (default 4), cCert
// the signer's DER certificate (hex).  Answers the result's plain entries, with "answer" the
// callback's.
TarvKsBool16 ValidateDataSignature(TarvKsObject self, const char*, TarvKsObject args,
                                   TarvKsVal result) {
    TarvPDDoc doc = DocOf(self);
    if (Dead(doc)) return 0;
    std::string hex[2], kindText, certHex, data, value, cert;
    for (duk_uarridx_t i = 0; i < 2; ++i)
        if (!Argument(args, i, hex[i])) {
            RaiseError(kTarvKsScriptMissingArg, i ? "cValue" : "cData");
            return 0;
        }
    int32_t kind = 4;
    if (Argument(args, 3, kindText)) {
        char* end = nullptr;
        long k = std::strtol(kindText.c_str(), &end, 10);
        if (kindText.empty() || *end || k < 0 || k > 0xFFFF) {
            RaiseError(kTarvKsScriptBadParameter, "nKind");
            return 0;
        }
        kind = static_cast<int32_t>(k);
    }
    Argument(args, 4, certHex);
    const char* bad = !Unhex(hex[0], data)    ? "cData"
                      : !Unhex(hex[1], value) ? "cValue"
                      : !Unhex(certHex, cert) ? "cCert"
                                                : nullptr;
    if (bad) {
        RaiseError(kTarvKsScriptBadParameter, bad);
        return 0;
    }
    const auto& records = sig::Handlers();
    if (records.empty()) {
        RaiseError(kTarvKsScriptUnavailable, nullptr);
        return 0;
    }
    bool answered = false;
    sig::DataValidation v =
        sig::ValidateDataWith(*records.front(), doc, kind, data, value, cert, false,
                              ObjectArgument(args, 2), [&](const cab::Cab& c) {
                                  duk_push_object(D());
                                  PutPlainEntries(c);
                                  answered = true;
                              });
    if (!answered) duk_push_object(D());
    duk_push_int(D(), v.answer);
    duk_put_prop_string(D(), -2, "answer");
    StoreCell(result);
    return 1;
}

TarvKsBool16 SignatureInfo(TarvKsObject self, const char*, TarvKsObject, TarvKsVal result) {
    TarvPDDoc doc = DocOf(self);
    if (Dead(doc)) return 0;
    TarvKsObjectRec* info = NewHostObject("SigInfo");
    auto it = Infos().find({doc, StringProp(self, "name")});
    if (it != Infos().end() && it->second) {
        SetHidden(-1, kInfoKey, cab::Handle(it->second));
        PutPlainEntries(*it->second);
    } else {
        duk_push_int(D(), 1); // nothing known of the signature
        duk_put_prop_string(D(), -2, "status");
    }
    StoreCell(result);
    ExtendObject(info, "SigInfo");
    return 1;
}

// A field's "value" written: the text becomes the field's /V (a PDF text string).
TarvKsBool16 SetFieldValue(TarvKsObject self, const char*, TarvKsVal value) {
    TarvPDDoc doc = DocOf(self);
    if (Dead(doc)) return 0;
    const std::string name = StringProp(self, "name");
    PushCell(value);
    if (!SafeToString()) return 0;
    const std::string text = duk_get_string(D(), -1);
    duk_pop(D());
    TarvQelObj widget{};
    pdf::Value field = pdf::Decode(sig::FieldByName(doc, name, &widget));
    if (field.obj.kind != tarv::pdf::Kind::Dict) return 0;
    const bool ascii = std::all_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    field.obj.DictNode().Put("V", tarv::pdf::Object::String(
                                      ascii ? text : "\xFE\xFF" + text::ToUTF16BE(text::FromUTF8(text))));
    return 1;
}

TarvKsBool16 GetField(TarvKsObject self, const char*, TarvKsObject args, TarvKsVal result) {
    TarvPDDoc doc = DocOf(self);
    if (Dead(doc)) return 0;
    std::string name;
    if (!Argument(args, 0, name)) {
        RaiseError(kTarvKsScriptMissingArg, "cName");
        return 0;
    }
    TarvQelObj widget{};
    if (pdf::Decode(sig::FieldByName(doc, name, &widget)).obj.kind != tarv::pdf::Kind::Dict) {
        duk_push_null(D()); // no such field
        StoreCell(result);
        return 1;
    }
    TarvKsObjectRec* field = NewHostObject("Field");
    duk_push_string(D(), name.c_str());
    duk_put_prop_string(D(), -2, "name");
    PushObject(self);
    duk_put_prop_string(D(), -2, kOwnerKey);
    DefineHostMethod(field, "signatureValidate", &SignatureValidate);
    DefineHostMethod(field, "signatureInfo", &SignatureInfo);
    DefineHostSetter(field, "value", &SetFieldValue);
    StoreCell(result);
    return 1;
}

// Embeds the file at cDIPath into the document under cName (the next save writes it).  The
// file is read from the disk, so only a call outside any event (a plug-in's, through the
// scripting table) or from the console or a batch may name one; the document's crypt filter
// for embedded files applies when it is saved.
TarvKsBool16 ImportDataObject(TarvKsObject self, const char*, TarvKsObject args, TarvKsVal) {
    TarvPDDoc doc = DocOf(self);
    if (Dead(doc)) return 0;
    std::string name, path;
    if (!Argument(args, 0, name) || !Argument(args, 1, path)) {
        RaiseError(kTarvKsScriptMissingArg, name.empty() ? "cName" : "cDIPath");
        return 0;
    }
    if (const Event* e = CurrentEvent()) {
        const std::string type = Host::Get().AtomName(e->type);
        if (type != "Console" && type != "Batch") {
            RaiseError(kTarvKsScriptNotAllowed, "NotAllowedError");
            return 0;
        }
    }
    if (name.empty()) {
        RaiseError(kTarvKsScriptBadParameter, "cName");
        return 0;
    }
    constexpr std::uintmax_t kMaxBytes = 64u << 20;
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || size > kMaxBytes || !std::filesystem::is_regular_file(path, ec) || !in) {
        RaiseError(kTarvKsScriptBadParameter, "cDIPath");
        return 0;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    if (size && !in.read(bytes.data(), static_cast<std::streamsize>(size))) {
        RaiseError(kTarvKsScriptBadParameter, "cDIPath");
        return 0;
    }
    try {
        pdf::EmbedFile(doc, name, bytes);
    } catch (...) {
        RaiseError(kTarvKsScriptHostError, "importDataObject");
        return 0;
    }
    return 1;
}

} // namespace

void InstallGlobals() {
    duk_context* d = D();
    duk_push_global_object(d);
    TarvKsObjectRec* console = NewHostObject("console");
    DefineHostMethod(console, "println", &Println);
    for (const char* n : {"show", "hide", "clear"})
        DefineHostMethod(console, n, &Nothing);
    duk_put_prop_string(d, -2, "console");
    if (SafeCompile(kDateShim, "date")) { // [global program]
        duk_push_undefined(d);
        if (SafeCall(0)) { // [global shim]
            duk_push_undefined(d);
            duk_get_prop_string(d, -3, "Date");
            duk_push_c_function(d, &ParseTextNative, 1);
            if (SafeCall(2))
                duk_put_prop_string(d, -2, "Date");
            else
                duk_pop(d);
        } else {
            duk_pop(d);
        }
    } else {
        duk_pop(d);
    }
    duk_pop(d);
}

TarvKsObject DocumentObject(TarvPDDoc doc) {
    Context& cx = Get();
    if (auto it = cx.docs.find(doc); it != cx.docs.end()) return it->second;
    WatchDocumentCloses();
    TarvKsObjectRec* h = NewHostObject("Doc");
    SetHidden(-1, kDocKey, doc);
    Retain(h);
    duk_pop(cx.duk);
    cx.docs[doc] = h;
    DefineHostMethod(h, "getField", &GetField);
    DefineHostMethod(h, "importDataObject", &ImportDataObject);
    DefineHostMethod(h, "validateDataSignature", &ValidateDataSignature);
    ExtendObject(h, "Doc");
    return h;
}

bool RunDocMethod(TarvPDDoc doc, const std::string& method,
                  const std::vector<std::string>& arguments) {
    TarvKsObjectRec* self = DocumentObject(doc);
    duk_context* d = D();
    PushObject(self);
    duk_push_string(d, method.c_str());
    if (!SafeGet() || !duk_is_callable(d, -1)) {
        duk_pop(d);
        return false;
    }
    PushObject(self);
    for (const std::string& a : arguments) // values, never script text
        duk_push_lstring(d, a.data(), a.size());
    const bool ok = SafeCall(static_cast<duk_idx_t>(arguments.size()));
    duk_pop(d);
    return ok;
}

void DocumentClosing(TarvPDDoc doc) {
    if (!Exists()) return;
    Context& cx = Get();
    auto it = cx.docs.find(doc);
    if (it == cx.docs.end()) return;
    TarvKsObjectRec* h = it->second;
    cx.docs.erase(it);
    PushObject(h);
    SetHidden(-1, kDocKey, nullptr);
    SetHidden(-1, kDeadKey, reinterpret_cast<void*>(1));
    duk_pop(cx.duk);
    Release(h);
    for (auto i = Infos().begin(); i != Infos().end();) {
        if (i->first.first != doc) {
            ++i;
            continue;
        }
        if (i->second) Retired().push_back(i->second);
        i = Infos().erase(i);
    }
}

void ForgetHostObjects(bool destroy) {
    for (auto& [key, c] : Infos())
        Retired().push_back(c);
    if (destroy)
        for (cab::Cab* c : Retired())
            if (c && cab::IsLive(cab::Handle(c))) cab::DestroyCab(c);
    Infos().clear();
    Retired().clear();
}

ScriptOutcome RunScript(const std::string& source, const std::string& fileName, TarvPDDoc doc,
                        const std::string& eventType, const std::string& eventName) {
    Context& cx = Get();
    duk_context* d = cx.duk;
    ClearException();
    Host& h = Host::Get();
    cx.events.push_back({h.Atom(eventType), h.Atom(eventName), nullptr});
    BeginScope();
    ScriptOutcome out;
    out.ok = SafeRun(source, fileName.c_str(), doc ? DocumentObject(doc) : nullptr);
    duk_pop(d);
    if (!out.ok && PushException()) {
        if (duk_is_object(d, -1)) {
            PushProp(-1, "code");
            out.code = duk_is_number(d, -1) ? static_cast<uint32_t>(duk_get_number(d, -1)) : 0;
            duk_pop(d);
        }
        if (out.code) {
            PushProp(-1, "message");
            out.text = duk_safe_to_string(d, -1);
            duk_pop(d);
        } else {
            out.text = duk_safe_to_string(d, -1);
        }
        duk_pop(d);
        ClearException();
    }
    EndScope();
    cx.events.pop_back();
    return out;
}

void SetConsoleSink(std::function<void(const std::string&)> sink) {
    ConsoleSink() = std::move(sink);
}

void PutGlobal(const std::string& name, TarvKsVal cell) {
    PushCell(cell);
    duk_put_global_string(D(), name.c_str());
}

} // namespace tarv::host::script
