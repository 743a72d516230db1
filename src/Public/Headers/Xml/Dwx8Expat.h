// The expat table of the XML framework ("ZDwx8ExpatInterface": expat's functions under the
// names "Dwx8Expat_" and a short name) as the plug-in's layers call it.  Each wrapper fetches
// the table again when the broker's unregister counter has changed since the last lookup, and
// answers 0 without calling anything when the table is unavailable.  Expat's header gives the
// types only; nothing of the plug-in links expat.
#pragma once
#include <expat.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace Dwx8Expat {

// Positions in the table, in the framework's order.
enum Proc : size_t {
    kDefaultCurrent,
    kErrorString,
    kExpatVersion,
    kExpatVersionInfo,
    kGetBase,
    kGetBuffer,
    kGetCurrentByteCount,
    kGetCurrentByteIndex,
    kGetCurrentColumnNumber,
    kGetCurrentLineNumber,
    kGetErrorCode,
    kGetExtendedErrorCode,
    kGetFeatureList,
    kGetIdAttributeIndex,
    kGetInputContext,
    kGetSpecifiedAttributeCount,
    kGetUserData,
    kParse,
    kParseBuffer,
    kParserCreate,
    kParserCreateMM,
    kParserCreateNS,
    kExternalEntityParserCreate,
    kFreeContentModel,
    kExpatMemMalloc,
    kExpatMemRealloc,
    kExpatMemFree,
    kParserFree,
    kParserReset,
    kSetBase,
    kSetUserData,
    kSetUserHandlerError,
    kUseForeignDTD,
    kUseParserAsHandlerArg,
    kSetAttlistDeclHandler,
    kSetElementDeclHandler,
    kSetEntityDeclHandler,
    kSetXmlDeclHandler,
    kSetCdataSectionHandler,
    kSetCharacterDataHandler,
    kSetCommentHandler,
    kSetDefaultHandler,
    kSetDefaultHandlerExpand,
    kSetDoctypeDeclHandler,
    kSetDocTypeNameHandler,
    kSetDocTypePublicIDHandler,
    kSetDocTypeSystemIDHandler,
    kSetElementHandler,
    kSetEncoding,
    kSetEndCdataSectionHandler,
    kSetEndDoctypeDeclHandler,
    kSetEndElementHandler,
    kSetEndNamespaceDeclHandler,
    kSetExternalEntityRefHandler,
    kSetExternalEntityRefHandlerArg,
    kSetExtErrorParmHandler,
    kSetInternalEntityDeclHandler,
    kSetNamespaceDeclHandler,
    kSetNotationDeclHandler,
    kSetNotStandaloneHandler,
    kSetParamEntityParsing,
    kSetProcessingInstructionHandler,
    kSetPrologTokenRoleHandler,
    kSetReturnNSTriplet,
    kSetSkippedEntityHandler,
    kSetStartCdataSectionHandler,
    kSetStartDoctypeDeclHandler,
    kSetStartElementHandler,
    kSetStartNamespaceDeclHandler,
    kSetUnknownEncodingHandler,
    kSetUnparsedEntityDeclHandler,
    kSetNamespaceResolverHandler,
    kGetLimit,
    kSetLimit,
    kSetLimitHandler,
    kIsValidXMLName,
    kCount
};
static_assert(kCount == 76);

// The process-wide table, looked up again after the broker's counter changed; null when it
// cannot be had (its first entry then reads null).
void* const* GetExpatProcs();

// Calls procedure P, of result type R, with the arguments; R{} when the table is unavailable.
template <Proc P, class R, class... A> R Call(A... args) {
    void* const* t = GetExpatProcs();
    if (!t || !t[P]) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    return reinterpret_cast<R (*)(A...)>(t[P])(args...);
}

inline XML_Parser ParserCreate(const XML_Char* encoding) {
    return Call<kParserCreate, XML_Parser>(encoding);
}
inline XML_Parser ParserCreateNS(const XML_Char* encoding, XML_Char sep) {
    return Call<kParserCreateNS, XML_Parser>(encoding, sep);
}
// A parser whose memory comes from mm; sep as for ParserCreateNS, given as a text.
inline XML_Parser ParserCreateMM(const XML_Char* encoding, const XML_Memory_Handling_Suite* mm,
                                 const XML_Char* sep) {
    return Call<kParserCreateMM, XML_Parser>(encoding, mm, sep);
}
inline void ParserFree(XML_Parser p) {
    Call<kParserFree, void>(p);
}
inline void SetUserData(XML_Parser p, void* data) {
    Call<kSetUserData, void>(p, data);
}
inline void* GetUserData(XML_Parser p) {
    return Call<kGetUserData, void*>(p);
}
inline void SetElementHandler(XML_Parser p, XML_StartElementHandler start,
                              XML_EndElementHandler end) {
    Call<kSetElementHandler, void>(p, start, end);
}
inline void SetCharacterDataHandler(XML_Parser p, XML_CharacterDataHandler h) {
    Call<kSetCharacterDataHandler, void>(p, h);
}
inline void SetCommentHandler(XML_Parser p, XML_CommentHandler h) {
    Call<kSetCommentHandler, void>(p, h);
}
inline void SetProcessingInstructionHandler(XML_Parser p, XML_ProcessingInstructionHandler h) {
    Call<kSetProcessingInstructionHandler, void>(p, h);
}
inline void SetCdataSectionHandler(XML_Parser p, XML_StartCdataSectionHandler s,
                                   XML_EndCdataSectionHandler e) {
    Call<kSetCdataSectionHandler, void>(p, s, e);
}
inline void SetNamespaceDeclHandler(XML_Parser p, XML_StartNamespaceDeclHandler s,
                                    XML_EndNamespaceDeclHandler e) {
    Call<kSetNamespaceDeclHandler, void>(p, s, e);
}
inline XML_Status Parse(XML_Parser p, const char* s, int len, int isFinal) {
    return Call<kParse, XML_Status>(p, s, len, isFinal);
}
inline XML_Error GetErrorCode(XML_Parser p) {
    return Call<kGetErrorCode, XML_Error>(p);
}
inline int32_t GetExtendedErrorCode(XML_Parser p) {
    return Call<kGetExtendedErrorCode, int32_t>(p);
}
inline void SetUserHandlerError(XML_Parser p, int32_t code) {
    Call<kSetUserHandlerError, void>(p, code);
}
inline XML_Size GetCurrentLineNumber(XML_Parser p) {
    return Call<kGetCurrentLineNumber, XML_Size>(p);
}
inline const XML_LChar* ErrorString(XML_Error code) {
    return Call<kErrorString, const XML_LChar*>(code);
}
inline XML_Bool IsValidXMLName(const XML_Char* name) {
    return Call<kIsValidXMLName, XML_Bool>(name);
}
inline void SetBase(XML_Parser p, const XML_Char* base) {
    Call<kSetBase, XML_Status>(p, base);
}
inline void SetStartDoctypeDeclHandler(XML_Parser p, XML_StartDoctypeDeclHandler h) {
    Call<kSetStartDoctypeDeclHandler, void>(p, h);
}
inline void SetEntityDeclHandler(XML_Parser p, XML_EntityDeclHandler h) {
    Call<kSetEntityDeclHandler, void>(p, h);
}

} // namespace Dwx8Expat
