// The SOAP contexts of a session, their limits, and XML text in and out of generated objects.
#include "RC/SoapContext.h"

#include "RC/SoapErrors.h"
#include "Transport/SoapTransport.h"
#include "Transport/TransportRecords.h"

#include <HxUtil/Exception.h>
#include <HxUtil/SecretBytes.h>

#include <algorithm>
#include <cstring>

namespace RC {

namespace {

// Depth, counts and lengths a few times those of the largest message the server sends.
constexpr unsigned kMaxLevel = 64;
constexpr size_t kMaxOccurs = 20000;
constexpr long kMaxLength = 8L * 1024 * 1024;
constexpr unsigned long long kMaxMessage = 32ULL * 1024 * 1024;

// The context's own buffers hold pieces of the last messages read and written, a password, a
// key or decrypted bytes among them.
void WipeBuffers(soap* context) {
    HxUtil::Cleanse(context->buf, sizeof context->buf);
    HxUtil::Cleanse(context->msgbuf, sizeof context->msgbuf);
    HxUtil::Cleanse(context->tmpbuf, sizeof context->tmpbuf);
}

} // namespace

RCSoapUserRecord::~RCSoapUserRecord() {
    delete current;
}

SOAPWrapper::~SOAPWrapper() {
    if (!context_) return;
    auto* record = static_cast<RCSoapUserRecord*>(context_->user);
    soap_destroy(context_);
    soap_end(context_);
    WipeBuffers(context_);
    soap_free(context_);
    HxUtil::Destroy(record);
}

bool IsRefusedXml(std::string_view xml) {
    if (xml.find("<!DOCTYPE") != std::string_view::npos || xml.find("<!ENTITY") != std::string_view::npos)
        return true;
    // gSOAP skips unknown elements without counting their depth: the depth is checked here.
    unsigned depth = 0;
    for (size_t i = xml.find('<'); i != std::string_view::npos && i + 1 < xml.size(); i = xml.find('<', i + 1)) {
        char next = xml[i + 1];
        if (next == '/') {
            if (depth) --depth;
        } else if (next != '?' && next != '!') {
            size_t close = xml.find('>', i);
            if (close == std::string_view::npos) break;
            if (xml[close - 1] != '/' && ++depth > kMaxLevel) return true;
            i = close;
        }
    }
    return false;
}

void ApplySoapLimits(soap* context) {
    context->maxlevel = kMaxLevel;
    context->maxoccurs = kMaxOccurs;
    context->maxlength = kMaxLength;
    context->recv_maxlength = kMaxMessage;
}

soap* GetSoapContext(HxUtil::MultiSession& session, const char* name, int withTransport) {
    if (!name || !*name) throw HxUtil::SimpleException(0x10000007, "SoapUtils", 92);
    if (auto* wrapper = session.Find<SOAPWrapper>(name)) return wrapper->Context();
    soap* context = soap_new1(SOAP_C_UTFSTRING);
    if (!context) throw HxUtil::SimpleException(0x10000002, "SoapUtils", 97);
    ApplySoapLimits(context);
    context->user = HxUtil::HostNew<RCSoapUserRecord>(&session);
    auto* wrapper = new SOAPWrapper(context);
    session.AddSession(name, wrapper);
    if (withTransport) SoapTransport::Install(context);
    auto* stored = session.Find<SOAPWrapper>(name);
    if (!stored) throw HxUtil::SimpleException(0x10000006, "SoapUtils", 110);
    return stored->Context();
}

void EndSoapContext(soap* context) {
    if (!context || !context->state) return;
    soap_destroy(context);
    soap_end(context);
    soap_closesock(context);
    WipeBuffers(context);
}

namespace {

// Reads from memory, a temporary context at a time.
struct MemoryInput {
    const char* data;
    size_t size;
    size_t pos = 0;
};

size_t ReadMemory(soap* context, char* buffer, size_t length) {
    auto* in = static_cast<MemoryInput*>(context->user);
    size_t n = std::min(length, in->size - in->pos);
    std::memcpy(buffer, in->data + in->pos, n);
    in->pos += n;
    return n;
}

int CloseNothing(soap*) {
    return SOAP_OK;
}

// A copy of a context that reads or writes memory only: no socket, no transport.
void DropTransport(soap* temp) {
    temp->socket = SOAP_INVALID_SOCKET;
    temp->fclose = CloseNothing;
    temp->fopen = nullptr;
}

// A zero byte ends the text, as it does a response body.
size_t TextLength(const HxUtil::IConstMem& xml) {
    const void* zero = xml.Size() ? std::memchr(xml.Data(), 0, xml.Size()) : nullptr;
    return zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - xml.Data()) : xml.Size();
}

} // namespace

void ParseSoapXmlWith(soap* context, const HxUtil::IConstMem& xml, const char* name,
                      bool (*read)(soap*, const char*, void*), void* value) {
    MemoryInput input{reinterpret_cast<const char*>(xml.Data()), TextLength(xml)};
    if (IsRefusedXml(std::string_view(input.data, input.size)))
        throw SoapExceptionImpl(context, SOAP_SYNTAX_ERROR, name, "SoapUtils", 418);
    soap* temp = soap_copy(context);
    if (!temp) ThrowSoapError(context, SOAP_EOM, "SoapUtils", 420);
    DropTransport(temp);
    temp->user = &input;
    temp->frecv = ReadMemory;
    temp->imode |= SOAP_ENC_PLAIN;
    ApplySoapLimits(temp);
    bool ok = soap_begin_recv(temp) == SOAP_OK && read(temp, name, value) &&
              soap_end_recv(temp) == SOAP_OK;
    // What the reading allocated now belongs to the caller's context.
    soap_delegate_deletion(temp, context);
    temp->user = nullptr;
    WipeBuffers(temp);
    soap_free(temp);
    if (!ok) throw SoapExceptionImpl(context, SOAP_SYNTAX_ERROR, name, "SoapUtils", 440);
}

namespace {

size_t WriteMemory(soap* context, const char* bytes, size_t length) {
    static_cast<HxUtil::CMemBlob*>(context->user)->Append(bytes, static_cast<uint32_t>(length));
    return SOAP_OK;
}

int SendMemory(soap* context, const char* bytes, size_t length) {
    return static_cast<int>(WriteMemory(context, bytes, length));
}

} // namespace

HxUtil::CMemBlob WriteSoapXmlWith(soap* context, const char* name,
                                  int (*write)(soap*, const char*, const void*),
                                  const void* value) {
    HxUtil::CMemBlob out;
    soap* temp = soap_copy(context);
    if (!temp) ThrowSoapError(context, SOAP_EOM, "SoapUtils", 460);
    DropTransport(temp);
    temp->user = &out;
    temp->fsend = SendMemory;
    temp->omode = (temp->omode & ~SOAP_IO) | SOAP_IO_BUFFER | SOAP_ENC_PLAIN;
    bool ok = soap_begin_send(temp) == SOAP_OK && write(temp, name, value) == SOAP_OK &&
              soap_end_send(temp) == SOAP_OK;
    int error = temp->error;
    soap_delegate_deletion(temp, context);
    temp->user = nullptr;
    WipeBuffers(temp);
    soap_free(temp);
    if (!ok) ThrowSoapError(context, error ? error : SOAP_SYNTAX_ERROR, "SoapUtils", 470);
    return out;
}

} // namespace RC
