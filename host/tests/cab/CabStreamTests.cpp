// Cabinets written through a procedure and read back from a stream: every kept value type,
// nesting, pointers left out, a stopped write and a stream that holds no cabinet.
#include "CabTestHost.h"
#include "cab/Cabinets.h"
#include "text/HostTexts.h"

#include <TarvFileHFT.h>

#include <string>

using namespace tarv::host;
using namespace TarvCabEntry;

namespace {

class CabStreams : public cabtest::CabHostTest {
protected:
    std::string Written(TarvCab c) {
        std::string out;
        E<WriteToProcProc>(kWriteToProc)(
            c,
            [](const void* bytes, int32_t n, void* client) -> int32_t {
                static_cast<std::string*>(client)->append(static_cast<const char*>(bytes), n);
                return 0;
            },
            &out);
        return out;
    }
    TarvCab Read(const std::string& bytes) {
        TarvHFT support = host->Find("TarvSupport")->Hft();
        TarvStream s = TarvEntry<TarvFiles::OpenMemStreamProc>(support, TarvFiles::kOpenMemStream)(
            bytes.data(), static_cast<int32_t>(bytes.size()));
        TarvCab c = nullptr;
        uint32_t code = CodeOf([&] { c = E<ReadStreamProc>(kReadStream)(s); });
        TarvEntry<TarvFiles::StreamCloseProc>(support, TarvFiles::kStreamClose)(s);
        lastCode = code;
        return c;
    }
    uint32_t lastCode = 0;
};

TEST_F(CabStreams, ATreeReadsBackEqualWithoutItsPointers) {
    TarvCab c = New();
    E<PutIntProc>(kPutInt)(c, "int", -7);
    E<PutBoolProc>(kPutBool)(c, "bool", 1);
    E<PutAtomProc>(kPutAtom)(c, "atom", host->Atom("Standard"));
    E<PutStringProc>(kPutString)(c, "string", Block(std::string_view("STD_x", 6)));
    E<PutTextProc>(kPutText)(c, "text", text::NewText(u"Caf\u00e9 & co"));
    E<PutBinaryProc>(kPutBinary)(c, "binary", Block(std::string_view("\x00\xFF", 2)), 2);
    TarvCab sub = New(), deeper = New();
    E<PutIntProc>(kPutInt)(deeper, "0", 1);
    E<PutCabProc>(kPutCab)(sub, "deeper", deeper);
    E<PutCabProc>(kPutCab)(c, "sub", sub);
    int marker = 0;
    E<PutPointerProc>(kPutPointer)(c, "pointer", "T*", &marker, nullptr);

    TarvCab back = Read(Written(c));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(E<GetTypeProc>(kGetType)(back, "pointer"), kTarvCabNull);
    E<RemoveProc>(kRemove)(c, "pointer");
    EXPECT_EQ(E<EqualProc>(kEqual)(c, back), 1);
    Destroy(back);
    Destroy(c);
}

TEST_F(CabStreams, AStoppedWriteAndAStrangeStreamRaise) {
    TarvCab c = New();
    E<PutIntProc>(kPutInt)(c, "int", 1);
    EXPECT_EQ(CodeOf([&] {
                  E<WriteToProcProc>(kWriteToProc)(
                      c, [](const void*, int32_t, void*) -> int32_t { return 1; }, nullptr);
              }),
              kTarvCabErrWrite);
    const std::string whole = Written(c);
    for (const std::string& bad : {std::string(), std::string("garbage\n"),
                                   whole.substr(0, whole.size() - 4)}) {
        EXPECT_EQ(Read(bad), nullptr);
        EXPECT_EQ(lastCode, kTarvCabErrFormat);
    }
    Destroy(c);
}

} // namespace
