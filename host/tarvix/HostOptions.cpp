#include "HostOptions.h"

#include "Report.h"
#include "net/MailService.h"
#include "ui/viewer/Browser.h"

#include <filesystem>

#include <cstdlib>
#include <cstring>

namespace tarvix {

bool ParseFail(const char* spec, FailSpec& out) {
    const char* colon = std::strrchr(spec, ':');
    if (!colon || colon == spec) return false;
    out.table.assign(spec, colon);
    char* end = nullptr;
    unsigned long entry = std::strtoul(colon + 1, &end, 10);
    if (end == colon + 1 || entry == 0) return false;
    out.entry = static_cast<unsigned>(entry);
    if (*end == '=') {
        char* end2 = nullptr;
        out.code = static_cast<uint32_t>(std::strtoul(end + 1, &end2, 16));
        if (end2 == end + 1) return false;
        end = end2;
    }
    return *end == '\0';
}

bool IsHostOption(const std::string& a) {
    return a == "--without" || a == "--fail" || a == "--mail-dir" || a == "--mail-error" ||
           a == "--browser-dir";
}

bool TakeHostOption(const std::string& a, const char* value, HostOptions& o) {
    if (a == "--without") {
        o.without.emplace_back(value);
        return true;
    }
    if (a == "--mail-dir" || a == "--mail-error") {
        (a == "--mail-dir" ? o.mailDir : o.mailError) = value;
        return true;
    }
    if (a == "--browser-dir") {
        o.browserDir = value;
        return true;
    }
    FailSpec f;
    if (!ParseFail(value, f)) {
        Complain(std::string("bad --fail value \"") + value + "\" (TABLE:ENTRY[=CODE])");
        return false;
    }
    o.fails.push_back(f);
    return true;
}

void Configure(const HostOptions& o, tarv::host::HostConfig& cfg) {
    for (const std::string& table : o.without)
        cfg.Without(table);
}

bool ApplyFails(const std::vector<FailSpec>& fails, tarv::host::Host& host) {
    for (const FailSpec& f : fails) {
        tarv::host::Table* t = host.Find(f.table);
        if (!t || f.entry >= t->Slots()) {
            Complain("--fail " + f.table + ":" + std::to_string(f.entry) + ": the host has " +
                     (t ? "no such entry in that table" : "no table of that name"));
            return false;
        }
        host.FailEntry(f.table, f.entry, f.code);
    }
    return true;
}

bool ApplyToHost(const HostOptions& o, tarv::host::Host& host) {
    if (!ApplyFails(o.fails, host)) return false;
    if (!o.mailDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(o.mailDir, ec)) {
            Complain("cannot use the mail folder " + o.mailDir + ": not a folder");
            return false;
        }
        tarv::host::net::SetMailFolder(o.mailDir);
    }
    if (!o.mailError.empty()) tarv::host::net::SetMailError(o.mailError);
    if (!o.browserDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(o.browserDir, ec)) {
            Complain("cannot use the browser folder " + o.browserDir + ": not a folder");
            return false;
        }
        tarv::host::ui::SetBrowserFolder(o.browserDir);
    }
    return true;
}

} // namespace tarvix
