// The operation bracket around a security handler's engine requests, shared by the
// SecurityHandler and directory objects: the handler's begin and end of an operation, and its
// refusal with the engine's text.
#pragma once
#include "KsSecurityHandler.h"

#include <TarvSecurityHandler.h>

#include <string>

// The engine's "exception" text for the status, or "Unknown error".
std::string KsEngineText(const HandlerRef& r, int32_t status);

// The engine's refusal; the member reports it as error 14 with its text.
struct EngineError {
    std::string text;
};

// Opens the operation bracket (select-credential with the code) and closes it on leaving; a
// negative answer throws EngineError.
class Bracket {
public:
    Bracket(const HandlerRef& r, int32_t code, bool ui);
    ~Bracket();
    Bracket(const Bracket&) = delete;
    Bracket& operator=(const Bracket&) = delete;

private:
    const HandlerRef& ref_;
    int32_t code_;
    bool open_ = false;
};
