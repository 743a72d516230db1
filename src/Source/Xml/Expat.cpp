#include "Expat.h"

#include "CaughtFailure.h"
#include "HostFrame.h"

#include "HxUtil/Exception.h"

#include <map>
#include <string>

namespace Dwx8Expat {

const char* const kShortNames[kCount] = {
    "DefaultCurrent",
    "ErrorString",
    "ExpatVersion",
    "ExpatVersionInfo",
    "GetBase",
    "GetBuffer",
    "GetCurrentByteCount",
    "GetCurrentByteIndex",
    "GetCurrentColumnNumber",
    "GetCurrentLineNumber",
    "GetErrorCode",
    "GetExtendedErrorCode",
    "GetFeatureList",
    "GetIdAttributeIndex",
    "GetInputContext",
    "GetSpecifiedAttributeCount",
    "GetUserData",
    "Parse",
    "ParseBuffer",
    "ParserCreate",
    "ParserCreateMM",
    "ParserCreateNS",
    "ExternalEntityParserCreate",
    "FreeContentModel",
    "ExpatMemMalloc",
    "ExpatMemRealloc",
    "ExpatMemFree",
    "ParserFree",
    "ParserReset",
    "SetBase",
    "SetUserData",
    "SetUserHandlerError",
    "UseForeignDTD",
    "UseParserAsHandlerArg",
    "SetAttlistDeclHandler",
    "SetElementDeclHandler",
    "SetEntityDeclHandler",
    "SetXmlDeclHandler",
    "SetCdataSectionHandler",
    "SetCharacterDataHandler",
    "SetCommentHandler",
    "SetDefaultHandler",
    "SetDefaultHandlerExpand",
    "SetDoctypeDeclHandler",
    "SetDocTypeNameHandler",
    "SetDocTypePublicIDHandler",
    "SetDocTypeSystemIDHandler",
    "SetElementHandler",
    "SetEncoding",
    "SetEndCdataSectionHandler",
    "SetEndDoctypeDeclHandler",
    "SetEndElementHandler",
    "SetEndNamespaceDeclHandler",
    "SetExternalEntityRefHandler",
    "SetExternalEntityRefHandlerArg",
    "SetExtErrorParmHandler",
    "SetInternalEntityDeclHandler",
    "SetNamespaceDeclHandler",
    "SetNotationDeclHandler",
    "SetNotStandaloneHandler",
    "SetParamEntityParsing",
    "SetProcessingInstructionHandler",
    "SetPrologTokenRoleHandler",
    "SetReturnNSTriplet",
    "SetSkippedEntityHandler",
    "SetStartCdataSectionHandler",
    "SetStartDoctypeDeclHandler",
    "SetStartElementHandler",
    "SetStartNamespaceDeclHandler",
    "SetUnknownEncodingHandler",
    "SetUnparsedEntityDeclHandler",
    "SetNamespaceResolverHandler",
    "GetLimit",
    "SetLimit",
    "SetLimitHandler",
    "IsValidXMLName",
};

namespace {

struct Pairs {
    std::string names[kCount];
    FybProcPair pairs[kCount];
    Pairs() {
        for (size_t i = 0; i < kCount; ++i) {
            names[i] = std::string("Dwx8Expat_") + kShortNames[i];
            pairs[i] = {kShortNames[i], names[i].c_str()};
        }
    }
};

const Pairs& ExpatPairs() {
    static const Pairs p;
    return p;
}

// The cached table; the helper lets go of it when the broker client stops.
struct CDwx8ExpatHelper : Fyb_T_NMT::LazyTerminate {
    void* procs[kCount] = {};
    bool valid = false;
    int32_t counter = 0;
    void Terminate() override { valid = false; }
};

CDwx8ExpatHelper& Cached() {
    static CDwx8ExpatHelper t;
    return t;
}

} // namespace

bool GetDwxExpatTable(void** out) {
    return FybGetInterface(ExpatPairs().pairs, kCount, "ZDwx8ExpatInterface", out);
}

void* const* GetExpatProcs() {
    CDwx8ExpatHelper& t = Cached();
    int32_t now = FybUnregisterCount();
    if (!t.valid || t.counter != now) {
        t.valid = GetDwxExpatTable(t.procs);
        t.counter = now;
        if (!t.valid) t.procs[0] = nullptr;
    }
    return t.valid ? t.procs : nullptr;
}

} // namespace Dwx8Expat

namespace {

// The interface the plug-in was built against, as markers kept in the module's bytes for the
// tools that look for them: the expat interface and the framework's broker layer.
[[gnu::used]] const char kExpatInterfaceStamp[] = "CDwx_VERSION_8_EXPAT=3.4.503";
[[gnu::used]] const char kBrokerBindingStamp[] = "CDwx_VERSION_8_EXPAT_Fyb=1.2.01";

std::map<std::string, TarvProc>& Entries() {
    static std::map<std::string, TarvProc> entries;
    return entries;
}

} // namespace

TarvProc LoadDwxFrameworkEntry(const char* name) {
    if (!name) return nullptr;
    auto it = Entries().find(name);
    if (it != Entries().end()) return it->second;
    // A host without the framework is not asked again: every entry is then null.
    static bool missing = false;
    if (missing) return Entries()[name] = nullptr;
    TarvProc proc = HX_HOST_CALL("Dwx", [&]() -> TarvProc {
        TarvHFT frameworks = HostGetTable(HostAtom("TarvFrameworks"), 1);
        missing = frameworks == nullptr;
        return frameworks
                   ? TarvEntry<TarvFrameworks::FrameworkEntryProc>(
                         frameworks, TarvFrameworks::kFrameworkEntry)(kTarvDwxFramework, name)
                   : nullptr;
    }());
    Entries()[name] = proc;
    return proc;
}

int32_t CallDwxExpatInit(FybGetProcAddressProc gpa, uint32_t version, int32_t* out) {
    static auto init = reinterpret_cast<Dwx8ExpatInitProc>(LoadDwxFrameworkEntry("Dwx8_ExpatInit"));
    return init ? init(gpa, version, out) : 0;
}

int32_t CallDwxExpatTerminate() {
    static auto terminate =
        reinterpret_cast<Dwx8ExpatTerminateProc>(LoadDwxFrameworkEntry("Dwx8_ExpatTerminate"));
    return terminate ? terminate() : 0;
}

int32_t LoadDwxExpat(FybGetProcAddressProc gpa) {
    if (!*kExpatInterfaceStamp || !*kBrokerBindingStamp) return 0;
    try {
        int32_t out = 0;
        return CallDwxExpatInit(gpa, kTarvDwxExpatInterfaceVersion, &out);
    } catch (...) {
        return 0;
    }
}

int32_t DwxExpatShutdown() {
    try {
        return CallDwxExpatTerminate();
    } catch (...) {
        return 0;
    }
}

void StartFrameworks(const char* file, int32_t brokerLine, int32_t expatLine) {
    FybGetProcAddressProc gpa = FybGetGetProcAddress();
    if (!FybInitialize(gpa)) throw HxUtil::CErr(file, brokerLine);
    if (LoadDwxExpat(gpa) == 0) throw HxUtil::CErr(file, expatLine);
}

void StopFrameworks() {
    try {
        DwxExpatShutdown();
        FybTerminate();
    } catch (...) {
        LogCaughtFailure("Xml", __LINE__, "stopping the XML frameworks");
    }
}
