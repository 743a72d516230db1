// The logger and its sinks, and the time value that stamps its lines.
#include "CabTestSupport.h"
#include "HxUtil/Logger.h"
#include "HxUtil/Text.h"
#include "HxUtil/Time.h"
#include "TestHost.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace HxUtil;

// Boots the host and makes a temporary directory for each test, which TearDown removes. The
// recorded lines and the count of deletions are members because the sinks write to them through
// pointers, even while their logger is being destroyed.
class CabLogger : public ::testing::Test {
protected:
    void SetUp() override {
        tarv::testing::BootHost();
        // mkdtemp writes the final name over the X characters, so the template has to be a
        // writable array.
        char tmpl[] = "/tmp/tarv-log-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A logger with one recording sink.
    std::unique_ptr<Logger> Recording(uint32_t buffer = 1024) {
        auto logger = std::make_unique<Logger>(buffer);
        CHolderPtr<ILoggerSink> sink(new cabtest::RecordingSink(&lines, &deleted));
        logger->AddSink(sink);
        // AddSink takes the sink over and leaves the holder empty.
        EXPECT_EQ(sink.get(), nullptr);
        return logger;
    }
    static std::string Read(const std::string& path) {
        // Binary mode and the raw buffer copy keep each byte as it is in the file.
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string dir;
    std::vector<std::string> lines;
    int deleted = 0;
};

// A message passes when its level's bit is set in the mask: 6 is 2 + 4, so "2" and "4" get
// through. With no mask set all four arrive, and with mask 0 none does.
TEST_F(CabLogger, TheLevelMaskFilters) {
    const struct {
        bool setMask;
        uint32_t mask;
        std::vector<std::string> expected;
    } cases[] = {
        {false, 0, {"1", "2", "4", "8"}},
        {true, 1, {"1"}},
        {true, 0, {}},
        {true, 6, {"2", "4"}},
    };
    for (auto& c : cases) {
        // Every round records into the same vector, so earlier lines have to go first.
        lines.clear();
        auto logger = Recording();
        if (c.setMask) logger->SetLevelMask(c.mask);
        for (uint32_t level : {1u, 2u, 4u, 8u})
            logger->Printf(level, "%u", level);
        EXPECT_EQ(lines, c.expected) << c.mask;
    }
}

// Log puts the source name and line number before the message, and the indent goes in front of
// both. Write adds no position but is indented too. A line number of -1 is printed as it stands.
TEST_F(CabLogger, LogLinesNameTheSourcePositionAfterTheIndent) {
    auto logger = Recording();
    logger->Log(1, "Jq_CabImpl", 42, "%s %d", "value", 7);
    logger->SetIndent(3);
    EXPECT_EQ(logger->GetIndent(), 3u);
    logger->Log(1, "file.cpp", -1, "two");
    logger->Write(4, CText("ready"));
    EXPECT_EQ(lines, (std::vector<std::string>{"Jq_CabImpl (42): value 7", "   file.cpp (-1): two",
                                               "   ready"}));
}

// With a buffer of 1024 a line keeps 1022 characters, prefix included. "src (9): " takes 9 of
// them, which leaves 1013 for the message in Log, while Printf has no prefix and keeps all 1022.
TEST_F(CabLogger, LongMessagesAreCutToTheBuffer) {
    auto logger = Recording(1024);
    std::string message(2000, 'm');
    logger->Log(2, "src", 9, "%s", message.c_str());
    logger->Printf(2, "%s", message.c_str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "src (9): " + std::string(1022 - 9, 'm'));
    EXPECT_EQ(lines[1], std::string(1022, 'm'));
}

// Level 1 adds ERROR, level 2 adds WARNING and level 4 no word at all. The line written before the
// switch stays plain.
TEST_F(CabLogger, TimestampsPrefixTheTimeAndTheLevelWord) {
    auto logger = Recording();
    logger->Write(2, CText("plain"));
    logger->SetTimestamps(true);
    logger->Write(1, CText("e"));
    logger->Write(2, CText("w"));
    logger->Write(4, CText("i"));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "plain");
    // Fourteen digits are required, while the fraction and the zone are optional, so the test does
    // not depend on how precise the host's time is.
    std::string stamp = "\\d{14}(\\.\\d+)?(Z|[+-]\\d{4})?: ";
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + "ERROR: e"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + "WARNING: w"))) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(stamp + "i"))) << lines[3];
}

// Both sinks are deleted when the inner scope ends the logger. The iterator from AddSink leads to
// the sink after the holder has given it up.
TEST_F(CabLogger, DestroyingALoggerDeletesItsSinks) {
    {
        auto logger = Recording();
        CHolderPtr<ILoggerSink> second(new cabtest::RecordingSink(&lines, &deleted));
        CIterator<ILoggerSink*> at = logger->AddSink(second);
        EXPECT_NE(*at, nullptr);
    }
    EXPECT_EQ(deleted, 2);
}

// A sink lives in the memory of the host it was made under: its owner removes it before that
// host goes, and the process-wide logger then writes under the next host without it.
TEST_F(CabLogger, ARemovedSinkIsDeletedAndWritesNoMore) {
    // The raw pointer is kept because AddSink empties the holder and RemoveSink finds the sink by
    // its address.
    auto* sink = new cabtest::RecordingSink(&lines, &deleted);
    CHolderPtr<ILoggerSink> held(sink);
    Logger::Instance().AddSink(held);
    Logger::Instance().Write(1, CText("kept"));
    EXPECT_TRUE(Logger::Instance().RemoveSink(sink));
    EXPECT_EQ(deleted, 1);
    EXPECT_FALSE(Logger::Instance().RemoveSink(sink)); // no longer held: nothing deleted again
    EXPECT_FALSE(Logger::Instance().RemoveSink(nullptr));
    EXPECT_EQ(deleted, 1);
    // Boots the host again; the next line must not reach the removed sink, so "kept" remains the
    // only one recorded.
    tarv::testing::BootHost();
    Logger::Instance().Write(1, CText("gone"));
    EXPECT_EQ(lines, (std::vector<std::string>{"kept"}));
}

// The rounds share one file and run in order: the first appends and so keeps "old", the later ones
// truncate. The two spaces in each expected line come from the indent of 2.
TEST_F(CabLogger, FileSinksTruncateOrAppend) {
    std::string path = dir + "/log.txt";
    std::ofstream(path) << "old\n";
    const struct {
        bool truncate, wide;
        const char* text;
        std::string expected;
    } cases[] = {
        {false, false, "added", "old\n  added\n"},         {true, false, "fresh", "  fresh\n"},
        {true, false, "caf\xC3\xA9", "  caf\xE9\n"},       // IA5String bytes
        {true, false, "\xE6\x97\xA5", "  \xE6\x97\xA5\n"}, // UTF-8 when IA5 cannot
        {true, true, "caf\xC3\xA9", "  caf\xC3\xA9\n"},    // the wide stream: UTF-8
    };
    for (auto& c : cases) {
        {
            // The logger lives in an inner scope so that it and its sink are gone before the file
            // is read back.
            Logger logger(1024);
            CHolderPtr<ILoggerSink> sink(new FileLoggerSink(path.c_str(), c.truncate, c.wide));
            logger.AddSink(sink);
            logger.SetIndent(2);
            logger.Write(1, CText(c.text));
        }
        EXPECT_EQ(Read(path), c.expected) << c.text;
    }
    Logger logger(1024); // a file that cannot be opened writes nothing and throws nothing
    CHolderPtr<ILoggerSink> sink(new FileLoggerSink((dir + "/none/x.txt").c_str(), true, false));
    logger.AddSink(sink);
    EXPECT_NO_THROW(logger.Log(1, "f", 1, "lost"));
}

// Each line begins with the program's name, as its own messages do, before the indentation.
TEST_F(CabLogger, TheConsoleSinkWritesLinesToStandardErrorNotOutput) {
    Logger logger(1024);
    CHolderPtr<ILoggerSink> sink(new ConsoleLoggerSink(false));
    logger.AddSink(sink);
    logger.SetIndent(1);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    logger.Log(1, "f", 2, "hello");
    logger.Write(1, CText("x"));
    // Flushing the C streams first keeps buffered output from being missed by the capture.
    std::fflush(stdout);
    std::fflush(stderr);
    // The expected prefix is glibc's short program name. The single space after it in the lines
    // below is the indent of 1.
    const std::string prefix = std::string(program_invocation_short_name) + ": ";
    EXPECT_EQ(ConsoleLoggerSink::LinePrefix(), prefix);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), prefix + " f (2): hello\n" + prefix + " x\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Equal times must sort neither way, and a copy must compare as equal to its source. After the
// assignment copy stands at 1000 and so sorts before 1001.
TEST_F(CabLogger, TimesCompareAndCopy) {
    CTime a(1000), b(1000), later(1001);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_TRUE(a < later);
    CTime copy(later);
    EXPECT_FALSE(copy < later);
    EXPECT_FALSE(later < copy);
    copy = a;
    EXPECT_TRUE(copy < later);
    // Cut to 32 bits this value would be zero and sort before 1001.
    CTime far(int64_t{1} << 33); // beyond 32-bit seconds
    EXPECT_TRUE(later < far);
    // The exact form is left open; the text only has to have at least 14 characters.
    EXPECT_EQ(ToString(CTime(0).ToText(24)).size() >= 14, true);
}

} // namespace
