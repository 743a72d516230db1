// The SOAP contexts of a PKI context, their user record, and reading and writing generated
// objects as XML text.
#pragma once
#include <HxPKI/MultiSession.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/WipedString.h>

#include "RC/SoapTypes.h"

#include <string_view>

namespace RC {

class RCReqRespRecord;

// The user data of every roaming context: the session that holds it and the transport's
// current record (none between exchanges).
class RCSoapUserRecord : public HxUtil::CBase {
public:
    explicit RCSoapUserRecord(HxUtil::MultiSession* session) : session(session) {}
    ~RCSoapUserRecord();
    RCSoapUserRecord(const RCSoapUserRecord&) = delete;
    RCSoapUserRecord& operator=(const RCSoapUserRecord&) = delete;

    HxUtil::MultiSession* session;
    RCReqRespRecord* current = nullptr;
    // The received text objects are being built from (RC/XmlCut.h), not owned.
    const HxUtil::IConstMem* reading = nullptr;
    // While set, the transport keeps the body of the answer it closes in lastAnswer.
    bool keepAnswer = false;
    HxUtil::WipedString lastAnswer;
};

// Owns a context stored in a session.
class SOAPWrapper : public HxUtil::CBase, public HxUtil::ISession {
public:
    explicit SOAPWrapper(soap* context) : context_(context) {}
    ~SOAPWrapper() override;
    SOAPWrapper(const SOAPWrapper&) = delete;
    SOAPWrapper& operator=(const SOAPWrapper&) = delete;
    soap* Context() const { return context_; }

private:
    soap* context_;
};

// Whether xml is refused before it is read: it declares a document type or entities (the
// server's messages never do), or nests deeper than any message.
bool IsRefusedXml(std::string_view xml);

// Limits of every context, so that hostile answers fail fast.
void ApplySoapLimits(soap* context);

// The context stored under name in session, made on first use (with the transport callbacks
// when withTransport is set).  An empty name: 0x10000007.
soap* GetSoapContext(HxUtil::MultiSession& session, const char* name, int withTransport);
// Ends the context's current exchange: frees what was allocated in it since the last end.
void EndSoapContext(soap* context);

// Reads xml as the element name into value (a generated object of the element's type,
// filled in context); what the reading allocated belongs to context.  Text that is not such
// an element: SoapException code 5 with the element name.
template <class T> using SoapReader = T* (*)(soap*, const char*, T*, const char*);
void ParseSoapXmlWith(soap* context, const HxUtil::IConstMem& xml, const char* name,
                      bool (*read)(soap*, const char*, void*), void* value);
template <class T>
void ParseSoapXml(soap* context, const HxUtil::IConstMem& xml, const char* name, T* value) {
    ParseSoapXmlWith(context, xml, name,
                     [](soap* s, const char* tag, void* v) {
                         return static_cast<T*>(v)->soap_in(s, tag, nullptr) != nullptr;
                     },
                     value);
}
// The generated object written as the XML text of the element name.
HxUtil::CMemBlob WriteSoapXmlWith(soap* context, const char* name,
                                  int (*write)(soap*, const char*, const void*),
                                  const void* value);
template <class T> HxUtil::CMemBlob WriteSoapXml(soap* context, const T* value, const char* name) {
    return WriteSoapXmlWith(context, name,
                            [](soap* s, const char* tag, const void* v) {
                                const T* t = static_cast<const T*>(v);
                                t->soap_serialize(s);
                                return t->soap_put(s, tag, nullptr);
                            },
                            value);
}

} // namespace RC
