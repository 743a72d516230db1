// The libraries' diagnostic log: a Logger formats a message, filters it by level and hands
// the finished line to each of its sinks (console, file).  Logging never changes results:
// formatting failures inside Log and Printf are absorbed.
#pragma once
#include "HxUtil/Base.h"
#include "HxUtil/HolderPtr.h"
#include "HxUtil/Iterator.h"
#include "HxUtil/VirtualDestructor.h"

#include <cstdint>
#include <string>

namespace HxUtil {

class IConstText;

class ILoggerSink : public VirtualDestructor, public CBase {
public:
    // Writes one line and ends it.
    virtual void Write(const IConstText& line) = 0;
    // Writes count spaces without ending the line.
    virtual void WriteIndent(uint32_t count);
};

// Standard error: IA5String bytes, or UTF-8 for a wide console.  Each line begins with the
// program's name and ": ", as the program's own messages do, then its indentation.
class ConsoleLoggerSink : public ILoggerSink {
public:
    explicit ConsoleLoggerSink(bool wide) : wide_(wide) {}
    void Write(const IConstText& line) override;
    void WriteIndent(uint32_t count) override;
    // "<program>: ", the prefix of every line.
    static std::string LinePrefix();

private:
    void Output(const IConstText& text, bool endLine);
    bool wide_;
    bool lineStart_ = true;
};

// A file kept open for the sink's life, emptied first when truncate is set and appended to
// otherwise.  Failures to open or write are absorbed: the sink then writes nothing.
class FileLoggerSink : public ILoggerSink {
public:
    class Impl;

    FileLoggerSink(const char* path, bool truncate, bool wide);
    ~FileLoggerSink() override;
    FileLoggerSink(const FileLoggerSink&) = delete;
    FileLoggerSink& operator=(const FileLoggerSink&) = delete;

    void Write(const IConstText& line) override;
    void WriteIndent(uint32_t count) override;

private:
    Impl* impl_;
};

// Writes the line to the system log at debug priority, as UTF-8.
void SyslogWrite(const IConstText& line);

class Logger {
public:
    enum Level : uint32_t { kError = 1, kWarning = 2, kInfo = 4, kDetail = 8 };

    // An empty logger that passes every level; lines hold at most bufferSize - 2 characters.
    explicit Logger(uint32_t bufferSize);
    ~Logger(); // deletes every sink
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // The process-wide logger, made on first use with a 1024-byte buffer.
    static Logger& Instance();

    // Takes the sink (the holder is emptied); the iterator is at the new sink.
    CIterator<ILoggerSink*> AddSink(CHolderPtr<ILoggerSink>& sink);
    // Deletes a sink AddSink took; false (nothing deleted) when the logger does not hold it.
    // The owner of the memory a sink lives in removes it before that memory goes.
    bool RemoveSink(ILoggerSink* sink);
    void SetLevelMask(uint32_t mask);
    void SetIndent(uint32_t count);
    uint32_t GetIndent() const;
    void SetTimestamps(bool on);

    // "<file> (<line>): <message>".
    void Log(uint32_t level, const char* file, int32_t line, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
    void Printf(uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Writes a ready line to every sink, after the indent; with timestamps the line starts
    // with the time and, for errors and warnings, the level word.  A sink's exception passes.
    void Write(uint32_t level, const IConstText& line);

private:
    struct Impl;
    bool Passes(uint32_t level) const;
    Impl* impl_;
};

// Logs, as an error of the process-wide logger, a failure that a destructor or a clean-up
// step absorbs.
void LogAbsorbed(const char* file, int32_t line, const char* what) noexcept;

} // namespace HxUtil
