// The host's own script objects and the running of a user's script.
#include "HostClasses.h"

#include "DateText.h"
#include "Engine.h"
#include "Scripting.h"
#include "SigInfoCab.h"

#include "cab/Cabinets.h"
#include "core/Host.h"
#include "pdf/QelHandles.h"
#include "sig/Sig.h"
#include "sig/TelvorSigning.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <algorithm>
#include <map>
#include <utility>

namespace tarv::host::script {
namespace {

using namespace engine;

constexpr const char* kDocKey = "\xFF"
                                "tarvPrivate:PDDoc";
constexpr const char* kInfoKey = "\xFF"
                                 "tarvPrivate:signatureInfo";

// Signature information of fields validated in this context, by document and field name.
std::map<std::pair<const void*, std::string>, cab::Cab*>& Infos() {
    static std::map<std::pair<const void*, std::string>, cab::Cab*> infos;
    return infos;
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
void* Private(TarvKsObject o, const char* key) {
    if (!o) return nullptr;
    PushObject(o);
    void* p = GetHidden(-1, key);
    duk_pop(D());
    return p;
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

TarvKsBool16 SignatureValidate(TarvKsObject self, const char*, TarvKsObject, TarvKsVal result) {
    auto* doc = static_cast<TarvPDDoc>(Private(self, kDocKey));
    const std::string name = StringProp(self, "name");
    const auto& records = sig::Handlers();
    if (!doc || records.empty()) {
        RaiseError(kTarvKsScriptUnavailable, nullptr);
        return 0;
    }
    sig::FieldValidation v = sig::ValidateFieldWith(*records.front(), doc, name, false);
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
        const cab::Value& v = e->value;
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
        duk_put_prop_string(d, -2, e->key.c_str());
    }
}

TarvKsBool16 SignatureInfo(TarvKsObject self, const char*, TarvKsObject, TarvKsVal result) {
    const void* doc = Private(self, kDocKey);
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
    auto* doc = static_cast<TarvPDDoc>(Private(self, kDocKey));
    PushObject(self);
    PushProp(-1, "name");
    std::string name = duk_is_string(D(), -1) ? duk_get_string(D(), -1) : "";
    duk_pop_2(D());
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
    auto* doc = static_cast<TarvPDDoc>(Private(self, kDocKey));
    std::string name;
    if (!Argument(args, 0, name)) {
        RaiseError(kTarvKsScriptMissingArg, "cName");
        return 0;
    }
    TarvQelObj widget{};
    if (!doc ||
        pdf::Decode(sig::FieldByName(doc, name, &widget)).obj.kind != tarv::pdf::Kind::Dict) {
        duk_push_null(D()); // no such field
        StoreCell(result);
        return 1;
    }
    TarvKsObjectRec* field = NewHostObject("Field");
    duk_push_string(D(), name.c_str());
    duk_put_prop_string(D(), -2, "name");
    SetHidden(-1, kDocKey, doc);
    DefineHostMethod(field, "signatureValidate", &SignatureValidate);
    DefineHostMethod(field, "signatureInfo", &SignatureInfo);
    DefineHostSetter(field, "value", &SetFieldValue);
    StoreCell(result);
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
    TarvKsObjectRec* h = NewHostObject("Doc");
    SetHidden(-1, kDocKey, doc);
    Retain(h);
    duk_pop(cx.duk);
    cx.docs[doc] = h;
    DefineHostMethod(h, "getField", &GetField);
    ExtendObject(h, "Doc");
    return h;
}

void ForgetHostObjects(bool destroy) {
    if (destroy)
        for (auto& [key, c] : Infos())
            if (c && cab::IsLive(cab::Handle(c))) cab::DestroyCab(c);
    Infos().clear();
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
    if (SafeCompile(source, fileName.c_str())) {
        if (doc)
            PushObject(DocumentObject(doc));
        else
            duk_push_global_object(d);
        out.ok = SafeCall(0);
    } else {
        out.ok = false;
    }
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

} // namespace tarv::host::script
