// Test support for cabinets and the logger: a sink that keeps the lines it is given.
#pragma once
#include "HxUtil/HolderPtr.h"
#include "HxUtil/Logger.h"
#include "HxUtil/Text.h"

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

namespace cabtest {

// Lines and indents as a sink received them.  Kept in ordinary memory (not host memory), so
// that a sink of the process-wide logger outlives the hosts that tests build.
class RecordingSink : public HxUtil::ILoggerSink {
public:
    explicit RecordingSink(std::vector<std::string>* lines, int* deleted = nullptr)
        : lines_(lines), deleted_(deleted) {}
    ~RecordingSink() override {
        if (deleted_) ++*deleted_;
    }
    static void* operator new(std::size_t size) {
        if (void* p = std::malloc(size)) return p;
        throw std::bad_alloc();
    }
    static void operator delete(void* p) noexcept { std::free(p); }

    void Write(const HxUtil::IConstText& line) override {
        lines_->push_back(pending_ + std::string(HxUtil::ToString(line).c_str()));
        pending_.clear();
    }
    void WriteIndent(uint32_t count) override { pending_.append(count, ' '); }

private:
    std::vector<std::string>* lines_;
    int* deleted_;
    std::string pending_;
};

// The lines that reach the process-wide logger; cleared by each test that reads them.
inline std::vector<std::string>& InstanceLines() {
    static std::vector<std::string>* lines = [] {
        auto* v = new std::vector<std::string>;
        HxUtil::CHolderPtr<HxUtil::ILoggerSink> sink(new RecordingSink(v));
        HxUtil::Logger::Instance().AddSink(sink);
        return v;
    }();
    return *lines;
}

} // namespace cabtest
