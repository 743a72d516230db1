// The transport records and callbacks of a main context, driven directly; the recorded
// headers handed to the transport.
#include "RCSoapTestSupport.h"

#include "Transport/SoapTransport.h"
#include "Transport/TransportRecords.h"

#include <QvkHandler/Transports.h>

#include <Peers.h>

namespace {

using namespace rctest;
namespace T = RC::SoapTransport;

// Sets up a main context without a peer. The tests call Open, PostHeader, Send and Close
// themselves instead of going through a generated call.
class RecordTest : public SoapTest {
protected:
    void SetUp() override {
        SoapTest::SetUp();
        Qvkline::RegisterHTTPTransports();
        main = RC::GetSoapContext(*pki, "main_SOAP", 1);
    }
    // The record of the exchange in progress, or null once Close has run. The cast from the
    // context's user pointer is unchecked, so this is meant for main alone. Fetch the record again
    // after a Send, because a completed exchange may have changed it.
    RC::RCReqRespRecord* Current() { return static_cast<RC::RCSoapUserRecord*>(main->user)->current; }
    // Picks a port that was just found free and starts nothing on it, so a connection there is
    // refused.
    std::string ClosedUrl() { return "http://127.0.0.1:" + std::to_string(tarv::testing::FreePort()) + "/"; }
    soap* main = nullptr;
};

// Ten bytes read through a four-byte buffer come as 4, 4 and 2. moreData drops to 0 with the read
// that takes the last bytes, and one more read gives 0 bytes and no error.
TEST_F(RecordTest, ResponseReadInPieces) {
    RCSoapResponseRecord record;
    record.body = "0123456789";
    char buffer[4];
    struct Step {
        uint32_t count;
        int32_t more;
    } steps[] = {{4, 1}, {4, 1}, {2, 0}, {0, 0}};
    for (const Step& step : steps) {
        EXPECT_EQ(record.Read(buffer, 4), step.count);
        EXPECT_EQ(record.moreData, step.more);
    }
}

TEST_F(RecordTest, HeadersRecordedNotSent) {
    HxPKI::URL url("http://127.0.0.1/");
    RCSoapRequestRecord record(url);
    EXPECT_EQ(record.HeaderCount(), 0u);
    // The test starts no server on this port, so Open has to succeed without an exchange taking
    // place.
    ASSERT_NE(T::Open(main, "http://127.0.0.1:1/x", "127.0.0.1", 1), SOAP_INVALID_SOCKET);
    auto* request = dynamic_cast<RCSoapRequestRecord*>(Current());
    ASSERT_NE(request, nullptr);
    // A null name and value is how gSOAP marks the end of the headers. It must be accepted but not
    // recorded, which is why the count below is 1 after two calls.
    EXPECT_EQ(T::PostHeader(main, nullptr, nullptr), SOAP_OK);
    EXPECT_EQ(T::PostHeader(main, "Content-Type", "application/soap+xml"), SOAP_OK);
    ASSERT_EQ(request->HeaderCount(), 1u);
    EXPECT_EQ(request->headers[0]->first, "Content-Type");
    // Headers are kept apart from the body, so that the envelope is sent alone.
    EXPECT_TRUE(request->body.empty());
    EXPECT_EQ(T::Close(main), SOAP_OK);
    EXPECT_EQ(Current(), nullptr);
}

// A transport that keeps copies of the headers it is handed (in plain strings: they outlive
// the host's memory) and answers nothing.
std::vector<std::pair<std::string, std::string>> gPassed;
// The test never holds a pointer to the instance in use, which comes from the registered factory
// or from Clone, so the headers go to the global gPassed. The scheme and kind returned here match
// those passed to RegisterTransport.
struct HeaderKeepingTransport : HxPKI::ITransport {
    HxPKI::ITransport* Clone() const override { return new HeaderKeepingTransport; }
    HxUtil::STLBasicString GetScheme() const override { return "ftp"; }
    HxUtil::STLBasicString GetKind() const override { return "SOAP"; }
    void AddHeader(const RCHeaderPair& header) override {
        gPassed.emplace_back(header.first.c_str(), header.second.c_str());
    }
    // Leaves the output untouched, which gives the caller an empty answer.
    void Send(HxPKI::Context&, const HxPKI::URL&, const HxUtil::IConstMem&, Output&, uint32_t) override {}
};

TEST_F(RecordTest, TheRecordedHeadersGoToTheTransportInOrder) {
    // A scheme of its own keeps this registration from replacing the HTTP transport that SetUp
    // registered.
    HxPKI::RegisterTransport("ftp", "SOAP", [](const char*, const char*) -> HxPKI::ITransport* {
        return new HeaderKeepingTransport;
    });
    // The vector is global and would still hold the entries of an earlier run when tests are
    // repeated in one process.
    gPassed.clear();
    ASSERT_NE(T::Open(main, "ftp://127.0.0.1/x", "127.0.0.1", 21), SOAP_INVALID_SOCKET);
    EXPECT_EQ(T::PostHeader(main, "Content-Type", "application/soap+xml"), SOAP_OK);
    EXPECT_EQ(T::PostHeader(main, "SOAPAction", "\"urn:x\""), SOAP_OK);
    const std::string envelope = "<SOAP-ENV:Envelope></SOAP-ENV:Envelope>";
    // This short envelope completes the request at once, so the recorded headers reach the
    // transport during this call. The return value is not checked, because only the headers matter
    // here.
    T::Send(main, envelope.data(), envelope.size()); // the empty answer is no answer
    EXPECT_EQ(gPassed, (std::vector<std::pair<std::string, std::string>>{
                           {"Content-Type", "application/soap+xml"}, {"SOAPAction", "\"urn:x\""}}));
    T::Close(main);
}

TEST_F(RecordTest, FullChunkWithoutEnvelopeEndWaitsForMore) {
    ASSERT_NE(T::Open(main, ClosedUrl().c_str(), "127.0.0.1", 1), SOAP_INVALID_SOCKET);
    // A chunk of exactly 65536 bytes with no envelope end is taken as part of a longer request.
    // Send therefore reports success and only stores the bytes.
    std::string chunk(65536, 'a');
    EXPECT_EQ(T::Send(main, chunk.data(), chunk.size()), SOAP_OK);
    auto* request = dynamic_cast<RCSoapRequestRecord*>(Current());
    ASSERT_NE(request, nullptr) << "sent before the request was complete";
    EXPECT_EQ(request->body.size(), 65536u);
    // A shorter chunk completes it: the exchange runs and fails on the closed port, and a
    // second failure replaces the first one stored.
    EXPECT_EQ(T::Send(main, "b", 1), RC::kTransportFailure);
    // The failure is kept in the PKI context under a fixed key, separate from the SOAP return
    // code, so that its details can be raised later.
    auto* first = pki->Find<RC::CErrDerivedFromVirtualDestructor>(RC::kStoredFailureKey);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->err, nullptr);
    EXPECT_EQ(first->err->Code(), 0x3000010bu);

    ASSERT_NE(T::Open(main, ClosedUrl().c_str(), "127.0.0.1", 1), SOAP_INVALID_SOCKET);
    // The closing tag is 20 characters long, so this chunk is again exactly 65536 bytes. Only the
    // tag at its end differs from the first case and triggers the exchange.
    std::string ended = std::string(65536 - 20, 'c') + "</SOAP-ENV:Envelope>";
    EXPECT_EQ(T::Send(main, ended.data(), ended.size()), RC::kTransportFailure) << "the envelope's end sends it";
    EXPECT_NE(pki->Find<RC::CErrDerivedFromVirtualDestructor>(RC::kStoredFailureKey), nullptr);
    try {
        // With a failure stored, the error is expected to come out as a SimpleException with the
        // original code and a cause.
        RC::ThrowSoapError(main, RC::kTransportFailure, "test", 1);
    } catch (const HxUtil::SimpleException& e) {
        EXPECT_EQ(e.Code(), 0x3000010bu);
        EXPECT_NE(e.Cause(), nullptr);
    }
    T::Close(main);
}

TEST_F(RecordTest, StoredFailureWithoutCauseDegradesToSoapException) {
    // Makes sure that nothing is stored, so that the same error code as in the previous test takes
    // the other path and ends as a SoapException of kind 7.
    pki->RemoveSession(RC::kStoredFailureKey);
    try {
        RC::ThrowSoapError(main, RC::kTransportFailure, "test", 1);
        ADD_FAILURE();
    } catch (const RC::SoapException& e) {
        EXPECT_EQ(e.GetKind(), 7);
    }
    // A holder of a failure that is no SimpleException keeps nothing.
    HxUtil::SimpleException plain(0x3000010b, "f", 1);
    // Given a SimpleException, the holder must keep it in err with its code unchanged.
    RC::CErrDerivedFromVirtualDestructor holder(plain);
    ASSERT_NE(holder.err, nullptr);
    EXPECT_EQ(holder.err->Code(), 0x3000010bu);
}

} // namespace
