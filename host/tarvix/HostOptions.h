// The host options of the commands that start the bundle: tables the host leaves out, entries
// that fail whenever they are called ("--without TABLE", "--fail TABLE:ENTRY[=CODE]"), and the
// mail service's folder and error ("--mail-dir DIR", "--mail-error TEXT"), and the folder that
// keeps the files opened in the browser ("--browser-dir DIR").
#pragma once
#include "core/Host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvix {

struct FailSpec {
    std::string table;
    unsigned entry = 0;
    uint32_t code = 0x40000001;
};

// TABLE:ENTRY[=CODE], the entry decimal and not 0, the code hexadecimal.
bool ParseFail(const char* spec, FailSpec& out);

struct HostOptions {
    std::vector<std::string> without;
    std::vector<FailSpec> fails;
    std::string mailDir, mailError;
    std::string browserDir;
};

// Whether a is one of the options (each takes a value).
bool IsHostOption(const std::string& a);
// Takes the value of the option a; false after complaining about it.
bool TakeHostOption(const std::string& a, const char* value, HostOptions& o);
// Leaves the tables out of the configuration.
void Configure(const HostOptions& o, tarv::host::HostConfig& cfg);
// Makes the entries of the host fail; false after complaining about one the host lacks.
bool ApplyFails(const std::vector<FailSpec>& fails, tarv::host::Host& host);
// The options that apply to the host just built: the entries that fail and the mail service;
// false after complaining.
bool ApplyToHost(const HostOptions& o, tarv::host::Host& host);

} // namespace tarvix
