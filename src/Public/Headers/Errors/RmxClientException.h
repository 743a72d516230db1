// The exceptions of the rights-management client and of its policy library, as far as the
// plug-in's error classes read them.  Thrown by value.
#pragma once
#include <cstdint>
#include <string>

class RmxClientException {
public:
    RmxClientException(int32_t code, const char* file, int32_t line, std::string text = {})
        : code_(code), file_(file), line_(line), text_(std::move(text)) {}

    int32_t getErrorCode() const { return code_; }
    const char* getFile() const { return file_; } // a literal
    int32_t getLine() const { return line_; }
    const std::string& getText() const { return text_; }

private:
    int32_t code_;
    const char* file_;
    int32_t line_;
    std::string text_;
};

class PDRLException {
public:
    PDRLException(int32_t code, const char* file, int32_t line)
        : code_(code), file_(file), line_(line) {}

    int32_t getCode() const { return code_; }
    const char* getFile() const { return file_; } // a literal
    int32_t getLine() const { return line_; }

private:
    int32_t code_;
    const char* file_;
    int32_t line_;
};
