// The XML framework: its init and terminate entries and the 76 procedures of its expat
// interface "ZDwx8ExpatInterface".  Expat's own functions are the system library's; the
// framework's additions are shims kept per parser (extended error codes, limits, name
// checks); the handlers expat does not have are accepted and never called.
#include "Frameworks.h"

#include <expat.h>

#include <cctype>
#include <cstring>
#include <map>

namespace tarv::host::frameworks {
namespace {

constexpr const char* kInterface = "ZDwx8ExpatInterface";

struct Extras {
    int32_t userError = 0;
    std::map<int32_t, long> limits;
};

std::map<XML_Parser, Extras>& ParserExtras() {
    static std::map<XML_Parser, Extras> extras;
    return extras;
}

Extras* ExtrasOf(XML_Parser p) {
    auto it = ParserExtras().find(p);
    return it == ParserExtras().end() ? nullptr : &it->second;
}

// Parsers are made through these so that their extras exist.
XML_Parser Made(XML_Parser p) {
    if (p) ParserExtras()[p] = Extras{};
    return p;
}

XML_Parser ParserCreate(const XML_Char* encoding) {
    return Made(XML_ParserCreate(encoding));
}
XML_Parser ParserCreateNS(const XML_Char* encoding, XML_Char sep) {
    return Made(XML_ParserCreateNS(encoding, sep));
}
XML_Parser ParserCreateMM(const XML_Char* encoding, const XML_Memory_Handling_Suite* mm,
                          const XML_Char* sep) {
    return Made(XML_ParserCreate_MM(encoding, mm, sep));
}
XML_Parser ExternalEntityParserCreate(XML_Parser parent, const XML_Char* context,
                                      const XML_Char* encoding) {
    return Made(XML_ExternalEntityParserCreate(parent, context, encoding));
}
void ParserFree(XML_Parser p) {
    ParserExtras().erase(p);
    XML_ParserFree(p);
}
XML_Bool ParserReset(XML_Parser p, const XML_Char* encoding) {
    if (Extras* e = ExtrasOf(p)) e->userError = 0;
    return XML_ParserReset(p, encoding);
}
void* GetUserData(XML_Parser p) {
    return p ? XML_GetUserData(p) : nullptr;
}

// A handler's own error: stops the parse; the extended code tells it.
void SetUserHandlerError(XML_Parser p, int32_t code) {
    if (Extras* e = ExtrasOf(p)) e->userError = code;
    XML_StopParser(p, XML_FALSE);
}
int32_t GetExtendedErrorCode(XML_Parser p) {
    Extras* e = ExtrasOf(p);
    return e && e->userError ? e->userError : static_cast<int32_t>(XML_GetErrorCode(p));
}
long GetLimit(XML_Parser p, int32_t kind) {
    Extras* e = ExtrasOf(p);
    if (!e) return -1;
    auto it = e->limits.find(kind);
    return it == e->limits.end() ? -1 : it->second;
}
XML_Bool SetLimit(XML_Parser p, int32_t kind, long value) {
    Extras* e = ExtrasOf(p);
    if (!e) return XML_FALSE;
    e->limits[kind] = value;
    return XML_TRUE;
}
void AcceptHandler(XML_Parser, void*) {}

bool NameStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c == ':' || c >= 0x80;
}
bool NameChar(unsigned char c) {
    return NameStart(c) || std::isdigit(c) || c == '-' || c == '.';
}
XML_Bool IsValidXMLName(const XML_Char* name) {
    if (!name || !*name || !NameStart(static_cast<unsigned char>(*name))) return XML_FALSE;
    for (const XML_Char* c = name + 1; *c; ++c)
        if (!NameChar(static_cast<unsigned char>(*c))) return XML_FALSE;
    return XML_TRUE;
}

template <class F> void* P(F f) {
    return reinterpret_cast<void*>(f);
}

} // namespace

const std::vector<std::pair<std::string, void*>>& detail::ExpatProcs() {
    static const std::vector<std::pair<std::string, void*>> procs = [] {
        const std::pair<const char*, void*> rows[] = {
            {"DefaultCurrent", P(&XML_DefaultCurrent)},
            {"ErrorString", P(&XML_ErrorString)},
            {"ExpatVersion", P(&XML_ExpatVersion)},
            {"ExpatVersionInfo", P(&XML_ExpatVersionInfo)},
            {"GetBase", P(&XML_GetBase)},
            {"GetBuffer", P(&XML_GetBuffer)},
            {"GetCurrentByteCount", P(&XML_GetCurrentByteCount)},
            {"GetCurrentByteIndex", P(&XML_GetCurrentByteIndex)},
            {"GetCurrentColumnNumber", P(&XML_GetCurrentColumnNumber)},
            {"GetCurrentLineNumber", P(&XML_GetCurrentLineNumber)},
            {"GetErrorCode", P(&XML_GetErrorCode)},
            {"GetExtendedErrorCode", P(&GetExtendedErrorCode)},
            {"GetFeatureList", P(&XML_GetFeatureList)},
            {"GetIdAttributeIndex", P(&XML_GetIdAttributeIndex)},
            {"GetInputContext", P(&XML_GetInputContext)},
            {"GetSpecifiedAttributeCount", P(&XML_GetSpecifiedAttributeCount)},
            {"GetUserData", P(&GetUserData)},
            {"Parse", P(&XML_Parse)},
            {"ParseBuffer", P(&XML_ParseBuffer)},
            {"ParserCreate", P(&ParserCreate)},
            {"ParserCreateMM", P(&ParserCreateMM)},
            {"ParserCreateNS", P(&ParserCreateNS)},
            {"ExternalEntityParserCreate", P(&ExternalEntityParserCreate)},
            {"FreeContentModel", P(&XML_FreeContentModel)},
            {"ExpatMemMalloc", P(&XML_MemMalloc)},
            {"ExpatMemRealloc", P(&XML_MemRealloc)},
            {"ExpatMemFree", P(&XML_MemFree)},
            {"ParserFree", P(&ParserFree)},
            {"ParserReset", P(&ParserReset)},
            {"SetBase", P(&XML_SetBase)},
            {"SetUserData", P(&XML_SetUserData)},
            {"SetUserHandlerError", P(&SetUserHandlerError)},
            {"UseForeignDTD", P(&XML_UseForeignDTD)},
            {"UseParserAsHandlerArg", P(&XML_UseParserAsHandlerArg)},
            {"SetAttlistDeclHandler", P(&XML_SetAttlistDeclHandler)},
            {"SetElementDeclHandler", P(&XML_SetElementDeclHandler)},
            {"SetEntityDeclHandler", P(&XML_SetEntityDeclHandler)},
            {"SetXmlDeclHandler", P(&XML_SetXmlDeclHandler)},
            {"SetCdataSectionHandler", P(&XML_SetCdataSectionHandler)},
            {"SetCharacterDataHandler", P(&XML_SetCharacterDataHandler)},
            {"SetCommentHandler", P(&XML_SetCommentHandler)},
            {"SetDefaultHandler", P(&XML_SetDefaultHandler)},
            {"SetDefaultHandlerExpand", P(&XML_SetDefaultHandlerExpand)},
            {"SetDoctypeDeclHandler", P(&XML_SetDoctypeDeclHandler)},
            {"SetDocTypeNameHandler", P(&AcceptHandler)},
            {"SetDocTypePublicIDHandler", P(&AcceptHandler)},
            {"SetDocTypeSystemIDHandler", P(&AcceptHandler)},
            {"SetElementHandler", P(&XML_SetElementHandler)},
            {"SetEncoding", P(&XML_SetEncoding)},
            {"SetEndCdataSectionHandler", P(&XML_SetEndCdataSectionHandler)},
            {"SetEndDoctypeDeclHandler", P(&XML_SetEndDoctypeDeclHandler)},
            {"SetEndElementHandler", P(&XML_SetEndElementHandler)},
            {"SetEndNamespaceDeclHandler", P(&XML_SetEndNamespaceDeclHandler)},
            {"SetExternalEntityRefHandler", P(&XML_SetExternalEntityRefHandler)},
            {"SetExternalEntityRefHandlerArg", P(&XML_SetExternalEntityRefHandlerArg)},
            {"SetExtErrorParmHandler", P(&AcceptHandler)},
            {"SetInternalEntityDeclHandler", P(&AcceptHandler)},
            {"SetNamespaceDeclHandler", P(&XML_SetNamespaceDeclHandler)},
            {"SetNotationDeclHandler", P(&XML_SetNotationDeclHandler)},
            {"SetNotStandaloneHandler", P(&XML_SetNotStandaloneHandler)},
            {"SetParamEntityParsing", P(&XML_SetParamEntityParsing)},
            {"SetProcessingInstructionHandler", P(&XML_SetProcessingInstructionHandler)},
            {"SetPrologTokenRoleHandler", P(&AcceptHandler)},
            {"SetReturnNSTriplet", P(&XML_SetReturnNSTriplet)},
            {"SetSkippedEntityHandler", P(&XML_SetSkippedEntityHandler)},
            {"SetStartCdataSectionHandler", P(&XML_SetStartCdataSectionHandler)},
            {"SetStartDoctypeDeclHandler", P(&XML_SetStartDoctypeDeclHandler)},
            {"SetStartElementHandler", P(&XML_SetStartElementHandler)},
            {"SetStartNamespaceDeclHandler", P(&XML_SetStartNamespaceDeclHandler)},
            {"SetUnknownEncodingHandler", P(&XML_SetUnknownEncodingHandler)},
            {"SetUnparsedEntityDeclHandler", P(&XML_SetUnparsedEntityDeclHandler)},
            {"SetNamespaceResolverHandler", P(&AcceptHandler)},
            {"GetLimit", P(&GetLimit)},
            {"SetLimit", P(&SetLimit)},
            {"SetLimitHandler", P(&AcceptHandler)},
            {"IsValidXMLName", P(&IsValidXMLName)},
        };
        std::vector<std::pair<std::string, void*>> v;
        for (auto& [name, proc] : rows)
            v.emplace_back(std::string("Dwx8Expat_") + name, proc);
        return v;
    }();
    return procs;
}

int32_t DwxExpatInit(FybGetProcAddressProc gpa, uint32_t version, int32_t* out) {
    if (out) *out = 0;
    if (!gpa || version != kTarvDwxExpatInterfaceVersion) return 0;
    for (auto& [name, proc] : detail::ExpatProcs())
        RegisterProc(kInterface, name, proc);
    if (out) *out = 1;
    return 1;
}

int32_t DwxExpatTerminate() {
    UnregisterInterface(kInterface);
    return 1;
}

} // namespace tarv::host::frameworks
