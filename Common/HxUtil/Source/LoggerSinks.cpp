#include "HxUtil/ConstMem.h"
#include "HxUtil/Exception.h"
#include "HxUtil/Logger.h"
#include "HxUtil/Text.h"

#include <cerrno>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <fstream>
#include <locale>
#include <string>
#include <syslog.h>

namespace HxUtil {
namespace {

const char* const kSource = "LoggerSinks";
constexpr uint32_t kErrUnrepresentable = 1;

// The bytes of text in format, which must be able to hold it.
std::string Bytes(const IConstText& text, uint32_t format, int line) {
    if (!CanRepresent(text, format)) throw SimpleException(kErrUnrepresentable, kSource, line);
    CMemBlob bytes = ToBytes(text, format);
    return std::string(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
}

CText Spaces(uint32_t count) {
    std::string s(count, ' ');
    return CText(CConstMem(s.data(), static_cast<uint32_t>(s.size())), 22);
}

} // namespace

void ILoggerSink::WriteIndent(uint32_t) {}

// Console.

std::string ConsoleLoggerSink::LinePrefix() {
    const char* name = program_invocation_short_name;
    return std::string(name && *name ? name : "qvkline") + ": ";
}

void ConsoleLoggerSink::Output(const IConstText& text, bool endLine) {
    std::string bytes = Bytes(text, wide_ ? 12 : 22, __LINE__);
    if (lineStart_) bytes = LinePrefix() + bytes;
    lineStart_ = endLine;
    // Log lines go to standard error, so that standard output holds only the program's own
    // output.  A wide console writes through the wide-character output while the stream is
    // wide; on a byte stream the UTF-8 bytes go out as they are.
    if (wide_ && std::fwide(stderr, 0) > 0) {
        std::fwprintf(stderr, L"%s", bytes.c_str());
        if (endLine) std::fwprintf(stderr, L"\n");
    } else {
        std::fputs(bytes.c_str(), stderr);
        if (endLine) std::fputc('\n', stderr);
    }
}

void ConsoleLoggerSink::Write(const IConstText& line) {
    Output(line, true);
}

void ConsoleLoggerSink::WriteIndent(uint32_t count) {
    if (count) Output(Spaces(count), false);
}

// Files.

class FileLoggerSink::Impl : public CBase, public VirtualDestructor {
public:
    virtual void Write(const IConstText& line, bool endLine) = 0;
};

namespace {

std::ios::openmode Mode(bool truncate) {
    return std::ios::out | std::ios::binary | (truncate ? std::ios::trunc : std::ios::app);
}

// Narrow: IA5String bytes when the text fits them, otherwise UTF-8.
class FileLoggerStdImpl : public FileLoggerSink::Impl {
public:
    FileLoggerStdImpl(const char* path, bool truncate) : out_(path, Mode(truncate)) {}
    void Write(const IConstText& line, bool endLine) override {
        std::string bytes = Bytes(line, CanRepresent(line, 22) ? 22 : 12, __LINE__);
        out_ << bytes;
        if (endLine) out_ << '\n' << std::flush;
    }

private:
    std::ofstream out_;
};

// Writes each wide character as the one byte it was widened from.
class ByteCodecvt : public std::codecvt<wchar_t, char, std::mbstate_t> {
protected:
    result do_out(state_type&, const wchar_t* from, const wchar_t* fromEnd,
                  const wchar_t*& fromNext, char* to, char* toEnd, char*& toNext) const override {
        while (from != fromEnd && to != toEnd)
            *to++ = static_cast<char>(*from++);
        fromNext = from;
        toNext = to;
        return from == fromEnd ? ok : partial;
    }
    bool do_always_noconv() const noexcept override { return false; }
    int do_encoding() const noexcept override { return 1; }
};

// Wide: the UTF-8 bytes, widened character by character.
class FileLoggerWideImpl : public FileLoggerSink::Impl {
public:
    FileLoggerWideImpl(const char* path, bool truncate) {
        out_.imbue(std::locale(std::locale::classic(), new ByteCodecvt));
        out_.open(path, Mode(truncate));
    }
    void Write(const IConstText& line, bool endLine) override {
        std::string bytes = Bytes(line, 12, __LINE__);
        for (unsigned char c : bytes)
            out_.put(static_cast<wchar_t>(c));
        if (endLine) out_ << L'\n' << std::flush;
    }

private:
    std::wofstream out_;
};

} // namespace

FileLoggerSink::FileLoggerSink(const char* path, bool truncate, bool wide)
    : impl_(wide ? static_cast<Impl*>(new FileLoggerWideImpl(path, truncate))
                 : static_cast<Impl*>(new FileLoggerStdImpl(path, truncate))) {}

FileLoggerSink::~FileLoggerSink() {
    delete impl_;
}

void FileLoggerSink::Write(const IConstText& line) {
    try {
        impl_->Write(line, true);
    } catch (const std::exception&) {
        // A file that cannot be written takes nothing more; the program goes on.
    } catch (const ChainedException&) {
        // A line the file's encoding cannot hold is dropped.
    }
}

void FileLoggerSink::WriteIndent(uint32_t count) {
    if (!count) return;
    try {
        impl_->Write(Spaces(count), false);
    } catch (const std::exception&) {
        // As for a line: the indent is dropped.
    }
}

void SyslogWrite(const IConstText& line) {
    std::string bytes = Bytes(line, 12, __LINE__);
    syslog(LOG_DEBUG, "%s", bytes.c_str());
}

} // namespace HxUtil
