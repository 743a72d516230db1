// What the signature creators, parsers and the signing and verification operations share.
#pragma once
#include <HxUtil/Exception.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>

namespace HxCrypt {
class CCert;
}

namespace HxPKI {

class Context;
class ICertGraph;
class ICertSource;

// Inside a handler: throws the operation's failure for the exception being handled.  A
// SimpleException becomes code chained to its innermost cause, another ChainedException
// code chained to itself, anything else a plain SimpleException with code.
[[noreturn]] void RaiseAs(uint32_t code, const char* file, int32_t line);

// Runs body as one operation: the user's cancel (a SimpleException 0x10000014) answers
// onCancel; any other failure is raised as code (RaiseAs).
template <class R, class Body>
R GuardOperation(uint32_t code, const char* file, int32_t line, R onCancel, Body&& body) {
    try {
        return body();
    } catch (const HxUtil::SimpleException& e) {
        if (e.Code() == 0x10000014u) return onCancel;
        RaiseAs(code, file, line);
    } catch (...) {
        RaiseAs(code, file, line);
    }
}

// Whether e is a SimpleException with that code.
bool HasCode(const HxUtil::ChainedException& e, uint32_t code);

// Adds to graph a sub-graph for each attribute certificate of the range (DER) whose holder
// is the signer's certificate.
void AddHeldAttrCertGraphs(Context& context, ICertGraph& graph, const HxCrypt::CCert& signer,
                           HxUtil::CIterator<const HxUtil::CMemBlob> it,
                           const HxUtil::CIterator<const HxUtil::CMemBlob>& end,
                           ICertSource& source);

// The length of a DER element (an OCTET STRING, say) whose contents are n bytes.
uint32_t DerElementSize(uint32_t n);

} // namespace HxPKI
