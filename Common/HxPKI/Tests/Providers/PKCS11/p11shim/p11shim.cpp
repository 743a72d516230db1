// A Cryptoki module for tests: forwards every call to a real module (SoftHSM2 unless
// P11SHIM_TARGET names another) and, as the small configuration file that P11SHIM_CONF names
// says, answers chosen return values, hides entries, sets token flags, takes the token out of
// its slot or swaps it for another, and ends operations on their length query.  Every call is
// logged, one line each, to the file P11SHIM_LOG names.
//
// Configuration, one directive a line (read again whenever the file changes, which also
// restarts the counts):
//   rv FUNCTION[:CLASS] VALUE [COUNT]  answer VALUE (hex or decimal) instead of calling the
//                                      module, COUNT times (always without); CLASS limits
//                                      C_CreateObject, C_FindObjectsInit and C_UnwrapKey to
//                                      templates with that CKA_CLASS
//   hide FUNCTION                      the function list has no entry for it (read when the
//                                      list is asked for)
//   flags VALUE                        token-information flags added
//   remove                             no slot shows a token
//   swap                               every token reports another serial number and label
//   endop FUNCTION                     C_Sign, C_Decrypt, C_Encrypt: the length query ends the
//                                      module's operation and fails with no length
#include <p11-kit/pkcs11.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rule {
    std::string function;
    long cls = -1;
    CK_RV value = 0;
    long remaining = -1; // -1: always
};

struct Config {
    std::vector<Rule> rules;
    std::vector<std::string> hidden, endops;
    CK_FLAGS flags = 0;
    bool remove = false, swap = false;
};

std::string g_text;
Config g_config;
CK_FUNCTION_LIST* g_real = nullptr;
CK_FUNCTION_LIST g_list;

unsigned long Number(const std::string& s) {
    return std::strtoul(s.c_str(), nullptr, 0);
}

void Load() {
    const char* path = std::getenv("P11SHIM_CONF");
    std::string text;
    if (path) {
        std::ifstream in(path);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    if (text == g_text && !g_text.empty()) return;
    g_text = text;
    g_config = Config();
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string op;
        words >> op;
        if (op == "rv") {
            Rule r;
            std::string fn, value, count;
            words >> fn >> value >> count;
            const size_t colon = fn.find(':');
            if (colon != std::string::npos) {
                r.cls = static_cast<long>(Number(fn.substr(colon + 1)));
                fn.resize(colon);
            }
            r.function = fn;
            r.value = Number(value);
            if (!count.empty()) r.remaining = static_cast<long>(Number(count));
            g_config.rules.push_back(r);
        } else if (op == "hide" || op == "endop") {
            std::string fn;
            words >> fn;
            (op == "hide" ? g_config.hidden : g_config.endops).push_back(fn);
        } else if (op == "flags") {
            std::string value;
            words >> value;
            g_config.flags |= Number(value);
        } else if (op == "remove") {
            g_config.remove = true;
        } else if (op == "swap") {
            g_config.swap = true;
        }
    }
}

void Log(const std::string& line) {
    const char* path = std::getenv("P11SHIM_LOG");
    if (!path) return;
    if (FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

long ClassOf(CK_ATTRIBUTE_PTR tmpl, CK_ULONG count) {
    for (CK_ULONG i = 0; tmpl && i < count; ++i)
        if (tmpl[i].type == CKA_CLASS && tmpl[i].ulValueLen == sizeof(CK_OBJECT_CLASS))
            return static_cast<long>(*static_cast<CK_OBJECT_CLASS*>(tmpl[i].pValue));
    return -1;
}

// The configured answer of the call, if any; logs the call.
bool Answer(const char* function, const std::string& detail, CK_RV& rv, long cls = -1) {
    Load();
    Log(detail.empty() ? std::string(function) : std::string(function) + " " + detail);
    for (Rule& r : g_config.rules) {
        if (r.function != function || r.remaining == 0) continue;
        if (r.cls >= 0 && r.cls != cls) continue;
        if (r.remaining > 0) --r.remaining;
        rv = r.value;
        return true;
    }
    return false;
}

bool Has(const std::vector<std::string>& list, const char* function) {
    for (const std::string& s : list)
        if (s == function) return true;
    return false;
}

std::string Hex(unsigned long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", v);
    return buf;
}

#define SHIM_ANSWER(name, detail, ...)                                                             \
    do {                                                                                           \
        CK_RV answered_;                                                                           \
        if (Answer(#name, detail, answered_, ##__VA_ARGS__)) return answered_;                     \
    } while (0)

CK_RV Initialize(CK_VOID_PTR args) {
    SHIM_ANSWER(C_Initialize, "");
    return g_real->C_Initialize(args);
}
CK_RV Finalize(CK_VOID_PTR args) {
    SHIM_ANSWER(C_Finalize, "");
    return g_real->C_Finalize(args);
}
CK_RV GetInfo(CK_INFO_PTR info) {
    SHIM_ANSWER(C_GetInfo, "");
    return g_real->C_GetInfo(info);
}
CK_RV GetSlotList(CK_BBOOL present, CK_SLOT_ID_PTR list, CK_ULONG_PTR count) {
    SHIM_ANSWER(C_GetSlotList, list ? "ids" : "count");
    if (g_config.remove && present) {
        *count = 0;
        return CKR_OK;
    }
    return g_real->C_GetSlotList(present, list, count);
}
CK_RV GetSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO_PTR info) {
    SHIM_ANSWER(C_GetSlotInfo, "");
    const CK_RV rv = g_real->C_GetSlotInfo(slot, info);
    if (rv == CKR_OK && g_config.remove) info->flags &= ~CKF_TOKEN_PRESENT;
    return rv;
}
CK_RV GetTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO_PTR info) {
    SHIM_ANSWER(C_GetTokenInfo, "");
    if (g_config.remove) return CKR_TOKEN_NOT_PRESENT;
    const CK_RV rv = g_real->C_GetTokenInfo(slot, info);
    if (rv != CKR_OK) return rv;
    info->flags |= g_config.flags;
    if (g_config.swap) {
        std::memcpy(info->serialNumber, "SWAPPED-TOKEN-01", 16);
        std::memset(info->label, ' ', sizeof info->label);
        std::memcpy(info->label, "Swapped Token", 13);
    }
    return rv;
}
CK_RV OpenSession(CK_SLOT_ID slot, CK_FLAGS flags, CK_VOID_PTR app, CK_NOTIFY notify,
                  CK_SESSION_HANDLE_PTR session) {
    SHIM_ANSWER(C_OpenSession, (flags & CKF_RW_SESSION) ? "rw" : "ro");
    return g_real->C_OpenSession(slot, flags, app, notify, session);
}
CK_RV CloseSession(CK_SESSION_HANDLE session) {
    SHIM_ANSWER(C_CloseSession, "");
    return g_real->C_CloseSession(session);
}
CK_RV GetSessionInfo(CK_SESSION_HANDLE session, CK_SESSION_INFO_PTR info) {
    SHIM_ANSWER(C_GetSessionInfo, "");
    return g_real->C_GetSessionInfo(session, info);
}
CK_RV Login(CK_SESSION_HANDLE session, CK_USER_TYPE user, CK_UTF8CHAR_PTR pin, CK_ULONG len) {
    SHIM_ANSWER(C_Login, pin ? "pin" : "nopin");
    return g_real->C_Login(session, user, pin, len);
}
CK_RV Logout(CK_SESSION_HANDLE session) {
    SHIM_ANSWER(C_Logout, "");
    return g_real->C_Logout(session);
}
CK_RV SetPIN(CK_SESSION_HANDLE session, CK_UTF8CHAR_PTR oldPin, CK_ULONG oldLen,
             CK_UTF8CHAR_PTR newPin, CK_ULONG newLen) {
    SHIM_ANSWER(C_SetPIN, "");
    return g_real->C_SetPIN(session, oldPin, oldLen, newPin, newLen);
}
CK_RV CreateObject(CK_SESSION_HANDLE session, CK_ATTRIBUTE_PTR tmpl, CK_ULONG count,
                   CK_OBJECT_HANDLE_PTR object) {
    const long cls = ClassOf(tmpl, count);
    SHIM_ANSWER(C_CreateObject, "class=" + std::to_string(cls), cls);
    return g_real->C_CreateObject(session, tmpl, count, object);
}
CK_RV DestroyObject(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object) {
    SHIM_ANSWER(C_DestroyObject, std::to_string(object));
    return g_real->C_DestroyObject(session, object);
}
CK_RV GetAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object, CK_ATTRIBUTE_PTR tmpl,
                        CK_ULONG count) {
    std::string detail = std::to_string(object);
    for (CK_ULONG i = 0; i < count; ++i)
        detail += " " + Hex(tmpl[i].type) + (tmpl[i].pValue ? "" : "?");
    SHIM_ANSWER(C_GetAttributeValue, detail);
    return g_real->C_GetAttributeValue(session, object, tmpl, count);
}
CK_RV FindObjectsInit(CK_SESSION_HANDLE session, CK_ATTRIBUTE_PTR tmpl, CK_ULONG count) {
    const long cls = ClassOf(tmpl, count);
    SHIM_ANSWER(C_FindObjectsInit, "class=" + std::to_string(cls), cls);
    return g_real->C_FindObjectsInit(session, tmpl, count);
}
CK_RV FindObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE_PTR out, CK_ULONG max,
                  CK_ULONG_PTR count) {
    SHIM_ANSWER(C_FindObjects, "");
    return g_real->C_FindObjects(session, out, max, count);
}
CK_RV FindObjectsFinal(CK_SESSION_HANDLE session) {
    SHIM_ANSWER(C_FindObjectsFinal, "");
    return g_real->C_FindObjectsFinal(session);
}
CK_RV GenerateKey(CK_SESSION_HANDLE session, CK_MECHANISM_PTR mech, CK_ATTRIBUTE_PTR tmpl,
                  CK_ULONG count, CK_OBJECT_HANDLE_PTR key) {
    SHIM_ANSWER(C_GenerateKey, Hex(mech->mechanism));
    return g_real->C_GenerateKey(session, mech, tmpl, count, key);
}
CK_RV UnwrapKey(CK_SESSION_HANDLE session, CK_MECHANISM_PTR mech, CK_OBJECT_HANDLE unwrapping,
                CK_BYTE_PTR wrapped, CK_ULONG wrappedLen, CK_ATTRIBUTE_PTR tmpl, CK_ULONG count,
                CK_OBJECT_HANDLE_PTR key) {
    const long cls = ClassOf(tmpl, count);
    SHIM_ANSWER(C_UnwrapKey, Hex(mech->mechanism), cls);
    return g_real->C_UnwrapKey(session, mech, unwrapping, wrapped, wrappedLen, tmpl, count, key);
}

// A single-part operation whose length query may end the module's operation.
template <class Op>
CK_RV EndingOperation(const char* name, CK_SESSION_HANDLE session, CK_BYTE_PTR in, CK_ULONG inLen,
                      CK_BYTE_PTR out, CK_ULONG_PTR outLen, Op op) {
    CK_RV answered;
    if (Answer(name, out ? "data" : "length", answered)) return answered;
    if (!out && Has(g_config.endops, name)) {
        std::vector<CK_BYTE> scratch(8192);
        CK_ULONG len = scratch.size();
        op(session, in, inLen, scratch.data(), &len);
        *outLen = 0;
        return CKR_FUNCTION_FAILED;
    }
    return op(session, in, inLen, out, outLen);
}

CK_RV EncryptInit(CK_SESSION_HANDLE session, CK_MECHANISM_PTR mech, CK_OBJECT_HANDLE key) {
    SHIM_ANSWER(C_EncryptInit, Hex(mech->mechanism));
    return g_real->C_EncryptInit(session, mech, key);
}
CK_RV Encrypt(CK_SESSION_HANDLE s, CK_BYTE_PTR in, CK_ULONG inLen, CK_BYTE_PTR out,
              CK_ULONG_PTR outLen) {
    return EndingOperation("C_Encrypt", s, in, inLen, out, outLen, g_real->C_Encrypt);
}
CK_RV DecryptInit(CK_SESSION_HANDLE session, CK_MECHANISM_PTR mech, CK_OBJECT_HANDLE key) {
    SHIM_ANSWER(C_DecryptInit, Hex(mech->mechanism));
    return g_real->C_DecryptInit(session, mech, key);
}
CK_RV Decrypt(CK_SESSION_HANDLE s, CK_BYTE_PTR in, CK_ULONG inLen, CK_BYTE_PTR out,
              CK_ULONG_PTR outLen) {
    return EndingOperation("C_Decrypt", s, in, inLen, out, outLen, g_real->C_Decrypt);
}
CK_RV SignInit(CK_SESSION_HANDLE session, CK_MECHANISM_PTR mech, CK_OBJECT_HANDLE key) {
    SHIM_ANSWER(C_SignInit, Hex(mech->mechanism));
    return g_real->C_SignInit(session, mech, key);
}
CK_RV Sign(CK_SESSION_HANDLE s, CK_BYTE_PTR in, CK_ULONG inLen, CK_BYTE_PTR out,
           CK_ULONG_PTR outLen) {
    return EndingOperation("C_Sign", s, in, inLen, out, outLen, g_real->C_Sign);
}

} // namespace

extern "C" __attribute__((visibility("default"))) CK_RV
C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
    CK_RV answered;
    if (Answer("C_GetFunctionList", "", answered)) return answered;
    if (!g_real) {
        const char* target = std::getenv("P11SHIM_TARGET");
        void* lib =
            dlopen(target ? target : "/usr/lib/softhsm/libsofthsm2.so", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return CKR_GENERAL_ERROR;
        auto get = reinterpret_cast<CK_C_GetFunctionList>(dlsym(lib, "C_GetFunctionList"));
        if (!get || get(&g_real) != CKR_OK) return CKR_GENERAL_ERROR;
    }
    g_list = *g_real;
#define SHIM_ENTRY(name) g_list.C_##name = Has(g_config.hidden, "C_" #name) ? nullptr : &name
    SHIM_ENTRY(Initialize);
    SHIM_ENTRY(Finalize);
    SHIM_ENTRY(GetInfo);
    SHIM_ENTRY(GetSlotList);
    SHIM_ENTRY(GetSlotInfo);
    SHIM_ENTRY(GetTokenInfo);
    SHIM_ENTRY(OpenSession);
    SHIM_ENTRY(CloseSession);
    SHIM_ENTRY(GetSessionInfo);
    SHIM_ENTRY(Login);
    SHIM_ENTRY(Logout);
    SHIM_ENTRY(SetPIN);
    SHIM_ENTRY(CreateObject);
    SHIM_ENTRY(DestroyObject);
    SHIM_ENTRY(GetAttributeValue);
    SHIM_ENTRY(FindObjectsInit);
    SHIM_ENTRY(FindObjects);
    SHIM_ENTRY(FindObjectsFinal);
    SHIM_ENTRY(GenerateKey);
    SHIM_ENTRY(UnwrapKey);
    SHIM_ENTRY(EncryptInit);
    SHIM_ENTRY(Encrypt);
    SHIM_ENTRY(DecryptInit);
    SHIM_ENTRY(Decrypt);
    SHIM_ENTRY(SignInit);
    SHIM_ENTRY(Sign);
#undef SHIM_ENTRY
    *list = &g_list;
    return CKR_OK;
}
