// The transport callbacks of a "main_SOAP" context.
#include "Transport/SoapTransport.h"

#include <HxUtil/SecretBytes.h>

#include "RC/SoapContext.h"
#include "Transport/TransportRecords.h"

#include <HxPKI/Context.h>
#include <HxPKI/EFSErrorException.h>
#include <HxPKI/Library.h>
#include <HxUtil/OutputIterator.h>

#include <cstring>
#include <string_view>

namespace RC::SoapTransport {

namespace {

constexpr size_t kChunk = 65536;
constexpr size_t kEndWindow = 50;
constexpr std::string_view kEnvelopeEnd = "</SOAP-ENV:Envelope>";
// Statuses with which a SOAP 1.2 server sends its faults (a sender's fault, the others).
constexpr int32_t kSenderFault = 400;
constexpr int32_t kReceiverFault = 500;

RCSoapUserRecord& UserRecord(soap* context) {
    return *static_cast<RCSoapUserRecord*>(context->user);
}

void Replace(soap* context, RCReqRespRecord* record) {
    RCReqRespRecord*& current = UserRecord(context).current;
    delete current;
    current = record;
}

// Keeps the failure in the context's session, replacing an earlier one.
void Store(soap* context, const HxUtil::SimpleException& error) {
    HxUtil::MultiSession* session = UserRecord(context).session;
    if (session) session->AddSession(kStoredFailureKey, new CErrDerivedFromVirtualDestructor(error));
}

void StoreWrapped(soap* context, const HxUtil::ChainedException& cause) {
    HxUtil::SimpleException wrapped(0x3000010b, nullptr, 0);
    wrapped.SetCause(cause);
    Store(context, wrapped);
}

// The PKI transports' own failures (area 0x30) are kept as they are; any other failure, the
// network service's among them, becomes the cause of a failed exchange.
bool IsTransportFailure(const HxUtil::SimpleException& e) {
    return (e.Code() >> 24) == 0x30;
}

template <class F> auto Guard(soap* context, F&& body, decltype(body()) failed) {
    try {
        return body();
    } catch (const HxUtil::SimpleException& e) {
        if (IsTransportFailure(e)) Store(context, e);
        else StoreWrapped(context, e);
    } catch (const HxUtil::ChainedException& e) {
        StoreWrapped(context, e);
    } catch (...) {
        return failed;
    }
    context->error = kTransportFailure;
    return failed;
}

// Collects each answer blob in a body.
class BodyCollector : public HxUtil::CBase, public HxUtil::IOutputIterator<HxUtil::CMemBlob> {
public:
    explicit BodyCollector(HxUtil::WipedString& body) : body_(body) {}
    IOutputIterator* Clone() const override { return new BodyCollector(body_); }
    void Put(const HxUtil::CMemBlob& element) override {
        body_.append(reinterpret_cast<const char*>(element.Data()), element.Size());
    }

private:
    HxUtil::WipedString& body_;
};

bool RequestComplete(const HxUtil::WipedString& body, size_t lastChunk) {
    if (lastChunk != kChunk) return true;
    size_t from = body.size() > kEndWindow ? body.size() - kEndWindow : 0;
    return std::string_view(body).substr(from).find(kEnvelopeEnd) != std::string_view::npos;
}

bool IsFaultStatus(const HxUtil::ChainedException& e) {
    auto* status = dynamic_cast<const Qvkline::EFSErrorException*>(&e);
    return status && (status->HTTPStatus() == kSenderFault || status->HTTPStatus() == kReceiverFault);
}

void Exchange(soap* context, RCSoapRequestRecord& request) {
    using RC::IsRefusedXml;
    HxPKI::ITransport* made = HxPKI::CreateTransport(request.url.GetScheme().c_str(), "SOAP");
    if (!made) throw HxUtil::SimpleException(0x10000007, "RCSoapTransport", 92);
    HxUtil::CHolderPtr<HxPKI::ITransport> transport(made);
    request.passHeaders(*transport);
    auto* pki = dynamic_cast<HxPKI::Context*>(UserRecord(context).session);
    if (!pki) throw HxUtil::SimpleException(0x10000007, "RCSoapTransport", 95);
    auto* response = new RCSoapResponseRecord();
    HxUtil::CHolderPtr<RCSoapResponseRecord> holder(response);
    HxUtil::WipedString answer;
    BodyCollector output(answer);
    // gSOAP ends the envelope with a line break: the request ends with the envelope.
    size_t end = request.body.size();
    while (end && (request.body[end - 1] == '\n' || request.body[end - 1] == '\r')) --end;
    HxUtil::CMemBlob body(request.body.data(), static_cast<uint32_t>(end));
    // The request may carry a password or answers: its copy is overwritten once sent.
    struct WipeBody {
        HxUtil::CMemBlob& b;
        ~WipeBody() {
            if (b.Size()) HxUtil::Cleanse(b.MakeUnique(), b.Size());
        }
    } wipe{body};
    try {
        transport->Send(*pki, request.url, body, output, 0);
    } catch (const HxUtil::ChainedException& e) {
        // A server fault arrives with 400 or 500: its envelope is the answer, for gSOAP to read.
        if (!IsFaultStatus(e) || answer.empty()) throw;
    }
    // A zero byte ends the body; an answer
    // with a document type or nested deeper than any message is no answer.
    size_t zero = answer.find('\0');
    if (!IsRefusedXml(std::string_view(answer).substr(0, zero))) response->body.assign(answer, 0, zero);
    HxUtil::WipeText(answer);
    Replace(context, holder.release());
}

} // namespace

SOAP_SOCKET Open(soap* context, const char* endpoint, const char*, int) {
    return Guard(
        context,
        [&]() -> SOAP_SOCKET {
            HxPKI::URL url(endpoint ? endpoint : "");
            auto* record = new RCSoapRequestRecord(url);
            record->body.clear();
            Replace(context, record);
            // Any valid socket value: the callbacks never use it.
            return static_cast<SOAP_SOCKET>(1);
        },
        SOAP_INVALID_SOCKET);
}

int PostHeader(soap* context, const char* name, const char* value) {
    return Guard(
        context,
        [&]() -> int {
            if (!name && !value) return SOAP_OK;
            auto* request = dynamic_cast<RCSoapRequestRecord*>(UserRecord(context).current);
            if (request) request->addHeader(RCHeaderPair(name ? name : "", value ? value : ""));
            return SOAP_OK;
        },
        kTransportFailure);
}

int Send(soap* context, const char* bytes, size_t length) {
    return Guard(
        context,
        [&]() -> int {
            RCReqRespRecord* current = UserRecord(context).current;
            if (dynamic_cast<RCSoapResponseRecord*>(current))
                throw HxUtil::SimpleException(0x30000100, "RCSoapTransport", 140);
            auto* request = dynamic_cast<RCSoapRequestRecord*>(current);
            if (!request) throw HxUtil::SimpleException(0x30000100, "RCSoapTransport", 142);
            request->body.append(bytes, length);
            if (RequestComplete(request->body, length)) Exchange(context, *request);
            return SOAP_OK;
        },
        kTransportFailure);
}

size_t Recv(soap* context, char* buffer, size_t length) {
    return Guard(
        context,
        [&]() -> size_t {
            auto* response = dynamic_cast<RCSoapResponseRecord*>(UserRecord(context).current);
            if (!response) return 0;
            uint32_t n = length > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(length);
            return response->Read(buffer, n);
        },
        size_t{0});
}

int Close(soap* context) {
    RCSoapUserRecord& user = UserRecord(context);
    if (auto* response = dynamic_cast<RCSoapResponseRecord*>(user.current); response && user.keepAnswer)
        user.lastAnswer.swap(response->body);
    Replace(context, nullptr);
    return SOAP_OK;
}

namespace {

// The request line and headers never enter the body: they are recorded, not written.
int Post(soap* context, const char* endpoint, const char* host, int port, const char*,
         const char* action, ULONG64) {
    (void)endpoint;
    (void)port;
    if (host) PostHeader(context, "Host", host);
    if (action) PostHeader(context, "SOAPAction", action);
    return context->error == kTransportFailure ? kTransportFailure : SOAP_OK;
}

int ShutdownNothing(soap*, SOAP_SOCKET, int) {
    return SOAP_OK;
}

} // namespace

void Install(soap* context) {
    context->fopen = Open;
    context->fpost = Post;
    context->fposthdr = PostHeader;
    context->fsend = Send;
    context->frecv = Recv;
    context->fclose = Close;
    context->fshutdownsocket = ShutdownNothing;
    // Answers arrive as bare bodies.
    context->imode |= SOAP_ENC_PLAIN;
    context->omode = (context->omode & ~SOAP_IO) | SOAP_IO_BUFFER;
}

} // namespace RC::SoapTransport
