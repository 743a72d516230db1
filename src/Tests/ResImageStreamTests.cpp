// "PNGI" images read through the host's procedure stream.
#include "ResImageStream.h"
#include "ResTestSupport.h"


#include <fstream>
#include <iterator>

using tarv::host::Host;

namespace {

class ResImage : public restest::ResHost {
protected:
    // Puts a "PNGI" resource of the given size into the plug-in's own map.
    void AddImage(int16_t number, size_t size) {
        auto* map = tarv::host::os::ResourceManager::Get().Map(GetPluginResourceMap());
        ASSERT_NE(map, nullptr);
        std::string data(size, '\0');
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<char>(i * 7 + 3);
        map->Add(kResTypePNGImage, number, "", data);
    }
    static ResourceStreamState Fresh(int16_t number) { return {number, 0, nullptr, 0, 0}; }
};

TEST_F(ResImage, ReadsInPiecesThenAnswersZero) {
    AddImage(500, 3000);
    struct Case {
        int16_t number;
        std::vector<int32_t> answers;
    } cases[] = {
        {500, {1024, 1024, 952, 0, 0}},
        {501, {0, 0}}, // no such resource: a stream of no bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        ResourceStreamState s = Fresh(c.number);
        std::string got;
        for (int32_t want : c.answers) {
            char buffer[1024];
            int32_t n = ResourceStreamRead(buffer, 1024, &s);
            EXPECT_EQ(n, want);
            got.append(buffer, static_cast<size_t>(std::max(n, 0)));
        }
        EXPECT_EQ(s.opened, 1);
        EXPECT_EQ(s.offset, got.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], static_cast<char>(i * 7 + 3)) << i;
    }
}

TEST_F(ResImage, OnlyTheFirstReadLoadsTheResource) {
    AddImage(500, 3000);
    ResourceStreamState s = Fresh(500);
    char buffer[100];
    ASSERT_EQ(ResourceStreamRead(buffer, 100, &s), 100);
    TarvResHandle first = s.resource;
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(s.size, 3000u);
    size_t loads = Host::Get().CallCount("Macintosh", TarvMacRes::kGet1Resource);
    EXPECT_EQ(ResourceStreamRead(buffer, 100, &s), 100);
    EXPECT_EQ(Host::Get().CallCount("Macintosh", TarvMacRes::kGet1Resource), loads);
    EXPECT_EQ(s.resource, first);
    EXPECT_EQ(s.offset, 200u);
}

// Every bundle image comes through the host's stream byte for byte, and closing the stream
// frees the state in host memory.
TEST_F(ResImage, BundleImagesReadThroughTheHostStream) {
    for (int16_t n : {1, 46, 92}) {
        SCOPED_TRACE(n);
        std::ifstream in(bundle_ + "/Resources/PNGI/" + std::to_string(n) + ".png",
                         std::ios::binary);
        std::string want{std::istreambuf_iterator<char>(in), {}};
        ASSERT_GT(want.size(), 8u);
        EXPECT_EQ(want.substr(0, 8), "\x89PNG\r\n\x1a\n");
        TarvStream stream = OpenResourceImageStream(n);
        ASSERT_NE(stream, nullptr);
        std::string got(want.size() + 10, '\0');
        int32_t read = HostEntry<TarvFiles::StreamReadProc>(gTarvSupportHFT, TarvFiles::kStreamRead)(
            stream, got.data(), 1, static_cast<int32_t>(got.size()));
        got.resize(static_cast<size_t>(read));
        EXPECT_EQ(got, want);
        size_t frees = Host::Get().CallCount("TarvSupport", TarvSupport::kFree);
        HostEntry<TarvFiles::StreamCloseProc>(gTarvSupportHFT, TarvFiles::kStreamClose)(stream);
        EXPECT_EQ(Host::Get().CallCount("TarvSupport", TarvSupport::kFree), frees + 1);
    }
    // Numbers past the last image have none.
    ResourceStreamState s = Fresh(93);
    char buffer[16];
    EXPECT_EQ(ResourceStreamRead(buffer, 16, &s), 0);
}

TEST(ResImageRecord, RecordWordsAreFixed) {
    EXPECT_EQ(kResourceStreamRecord.size, sizeof(TarvProcStreamRec));
    EXPECT_EQ(kResourceStreamRecord.read, &ResourceStreamRead);
    EXPECT_EQ(kResourceStreamRecord.release, &ResourceStreamRelease);
    EXPECT_EQ(kResourceStreamRecord.reserved1, nullptr);
    EXPECT_EQ(kResourceStreamRecord.reserved2, nullptr);
    EXPECT_EQ(kResourceStreamRecord.bufferSize, 0x400u);
}

} // namespace
