// A failure caught at a boundary: one warning line in the process-wide log, saying where, what
// was being done and what failed, for each kind of exception.
#include "CaughtFailure.h"
#include "TestHost.h"

#include <HxUtil/Exception.h>
#include <HxUtil/HolderPtr.h>
#include <HxUtil/Logger.h>
#include <HxUtil/Text.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
}

class Capture : public HxUtil::ILoggerSink {
public:
    void Write(const HxUtil::IConstText& line) override {
        const HxUtil::STLBasicString s = HxUtil::ToString(line);
        Lines().emplace_back(s.data(), s.size());
    }
};

class CaughtFailure : public ::testing::Test {
protected:
    // The sink lives in this test's host memory: it is taken out before the host goes.
    void SetUp() override {
        tarv::testing::BootHost();
        capture_ = new Capture;
        HxUtil::CHolderPtr<HxUtil::ILoggerSink> sink(capture_);
        HxUtil::Logger::Instance().AddSink(sink);
        Lines().clear();
    }
    void TearDown() override { EXPECT_TRUE(HxUtil::Logger::Instance().RemoveSink(capture_)); }

    Capture* capture_ = nullptr;
};

template <class Throw> std::string Logged(Throw&& raise, const char* doing) {
    Lines().clear();
    try {
        raise();
    } catch (...) {
        LogCaughtFailure("Boundary", 77, doing);
    }
    EXPECT_EQ(Lines().size(), 1u);
    return Lines().empty() ? std::string() : Lines().back();
}

TEST_F(CaughtFailure, LogsEachKindOnce) {
    const struct {
        const char* name;
        std::string line;
        std::string has;
    } cases[] = {
        {"the family's error",
         Logged([] { throw HxUtil::CErr("Thrower.cpp", 12); }, "closing the file"),
         "closing the file failed: error of Thrower.cpp (12)"},
        {"a standard exception",
         Logged([] { throw std::runtime_error("disk gone"); }, "saving"), "saving failed: disk gone"},
        {"anything else", Logged([] { throw 5; }, ""), "failed: an unknown exception"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NE(c.line.find("Boundary"), std::string::npos) << c.line;
        EXPECT_NE(c.line.find("77"), std::string::npos) << c.line;
        EXPECT_NE(c.line.find(c.has), std::string::npos) << c.line;
    }
}

} // namespace
