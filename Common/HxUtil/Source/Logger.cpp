#include "HxUtil/Logger.h"

#include "HxUtil/Exception.h"
#include "HxUtil/Text.h"
#include "HxUtil/Time.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace HxUtil {

// Kept in ordinary memory, so that the process-wide logger stays usable whichever host
// memory it was first used with.
struct Logger::Impl {
    std::vector<ILoggerSink*> sinks;
    uint32_t levelMask = 0xFFFFFFFF;
    uint32_t indent = 0;
    uint32_t enabled = 1; // never cleared
    uint32_t timestamps = 0;
    uint32_t bufferSize;
    std::vector<char> buffer; // reused by every formatting call

    explicit Impl(uint32_t size) : bufferSize(size < 2 ? 2 : size), buffer(bufferSize, '\0') {}
    // Formatting writes at most bufferSize - 2 characters and the terminator.
    size_t Limit() const { return bufferSize - 1; }
    // Formats into the buffer; answers a copy of the message, which the buffer's next use
    // does not touch.
    std::string Format(const char* format, va_list args) {
        std::vsnprintf(buffer.data(), Limit(), format, args);
        return std::string(buffer.data());
    }
};

namespace {

using SinkIterator = CSTLIterator<ILoggerSink*, std::vector<ILoggerSink*>::iterator>;

} // namespace

Logger::Logger(uint32_t bufferSize) : impl_(new Impl(bufferSize)) {}

Logger::~Logger() {
    for (ILoggerSink* sink : impl_->sinks)
        delete sink;
    delete impl_;
}

Logger& Logger::Instance() {
    static Logger instance(1024);
    return instance;
}

void LogAbsorbed(const char* file, int32_t line, const char* what) noexcept {
    // A failure absorbed while logging one (a text the logger made) is not logged again.
    thread_local bool logging = false;
    if (logging) return;
    logging = true;
    try {
        Logger::Instance().Log(Logger::kError, file, line, "%s", what);
    } catch (const std::bad_alloc&) {
        // Without memory for the logger itself the failure goes unrecorded.
    }
    logging = false;
}

CIterator<ILoggerSink*> Logger::AddSink(CHolderPtr<ILoggerSink>& sink) {
    impl_->sinks.push_back(sink.get());
    sink.release();
    return CIterator<ILoggerSink*>(new SinkIterator(impl_->sinks.end() - 1));
}

bool Logger::RemoveSink(ILoggerSink* sink) {
    auto& sinks = impl_->sinks;
    auto it = std::find(sinks.begin(), sinks.end(), sink);
    if (!sink || it == sinks.end()) return false;
    sinks.erase(it);
    delete sink;
    return true;
}

void Logger::SetLevelMask(uint32_t mask) {
    impl_->levelMask = mask;
}
void Logger::SetIndent(uint32_t count) {
    impl_->indent = count;
}
uint32_t Logger::GetIndent() const {
    return impl_->indent;
}
void Logger::SetTimestamps(bool on) {
    impl_->timestamps = on ? 1 : 0;
}

bool Logger::Passes(uint32_t level) const {
    return impl_->enabled && (level & impl_->levelMask) != 0;
}

void Logger::Log(uint32_t level, const char* file, int32_t line, const char* format, ...) {
    if (!Passes(level)) return;
    try {
        va_list args;
        va_start(args, format);
        std::string message = impl_->Format(format, args);
        va_end(args);
        std::snprintf(impl_->buffer.data(), impl_->Limit(), "%s (%d): %s", file ? file : "", line,
                      message.c_str());
        Write(level, CText(impl_->buffer.data()));
    } catch (const std::exception&) {
        // Logging never changes results: a line that cannot be formatted or written is lost.
    } catch (const ChainedException&) {
        // Likewise for a text or sink failure of the library's own.
    }
}

void Logger::Printf(uint32_t level, const char* format, ...) {
    if (!Passes(level)) return;
    try {
        va_list args;
        va_start(args, format);
        impl_->Format(format, args);
        va_end(args);
        Write(level, CText(impl_->buffer.data()));
    } catch (const std::exception&) {
        // Logging never changes results: a line that cannot be formatted or written is lost.
    } catch (const ChainedException&) {
        // Likewise for a text or sink failure of the library's own.
    }
}

void Logger::Write(uint32_t level, const IConstText& line) {
    if (!Passes(level)) return;
    CText stamped;
    const IConstText* out = &line;
    if (impl_->timestamps) {
        stamped = CTime(0).ToText(24);
        stamped.Append(CText(": "));
        if (level == kError) stamped.Append(CText("ERROR: "));
        if (level == kWarning) stamped.Append(CText("WARNING: "));
        stamped.Append(line);
        out = &stamped;
    }
    for (ILoggerSink* sink : impl_->sinks) {
        sink->WriteIndent(impl_->indent);
        sink->Write(*out);
    }
}

} // namespace HxUtil
