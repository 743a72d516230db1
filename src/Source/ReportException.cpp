#include "ReportException.h"

#include "CHxText.h"
#include "Errors.h"
#include "ErrorsRmx.h"
#include "HostFrame.h"
#include "StringTable.h"

#include <TarvUiAlert.h>

#include <cinttypes>
#include <cstdio>

namespace {

// Rethrows the exception being handled as a member of the family.
[[noreturn]] void RethrowInFamily(int32_t line, const char* file) {
    try {
        throw;
    } catch (const RmxClientException& e) {
        throw Rmx::RmxException(e);
    } catch (const PDRLException& e) {
        throw Rmx::RmxException(e);
    } catch (const HxUtil::ChainedException&) {
        throw;
    } catch (...) {
        throw HxUtil::CErr(file, line);
    }
}

std::string Utf8(const CHxText& text) {
    if (!text.Text() || text.IsEmpty()) return {};
    int32_t n = 0;
    char* bytes = text.GetBytes(&n, 5, 2);
    std::string s(bytes ? bytes : "", bytes ? static_cast<size_t>(n) : 0);
    HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(bytes);
    return s;
}

// The message of a link: its text, else the name of its string.
std::string MessageOf(const HxUtil::ChainedException& link) {
    auto* g = dynamic_cast<const general_error*>(&link);
    if (!g) return {};
    std::string text;
    try {
        text = Utf8(g->Message());
    } catch (...) {
    }
    if (text.empty() && g->MessageId()) {
        const char* name = StringTableName(g->MessageId());
        text = name ? name : "";
    }
    return text;
}

std::string PositionOf(const HxUtil::ChainedException& link) {
    char buf[64] = "";
    if (auto* raise = dynamic_cast<const asraise_error*>(&link)) {
        std::snprintf(buf, sizeof buf, "host error 0x%08" PRIX32 " ", raise->Code());
    } else if (auto* simple = dynamic_cast<const HxUtil::SimpleException*>(&link)) {
        std::snprintf(buf, sizeof buf, "error 0x%08" PRIX32 " ", simple->Code());
    }
    std::string s = buf;
    if (auto* err = dynamic_cast<const HxUtil::CErr*>(&link); err && err->File()) {
        s += "at " + std::string(err->File()) + ", line " + std::to_string(err->Line());
    }
    return s;
}

} // namespace

std::string DescribeChain(const HxUtil::ChainedException& error) {
    std::string text;
    for (const HxUtil::ChainedException& link : error) {
        std::string message = MessageOf(link), position = PositionOf(link);
        std::string line = message.empty() ? position : position.empty() ? message : message + " (" + position + ")";
        if (line.empty()) continue;
        if (!text.empty()) text += "\n";
        text += line;
    }
    return text;
}

void ShowErrorAlert(const HxUtil::ChainedException& error) {
    try {
        std::string text = DescribeChain(error);
        CHxText message;
        message.SetBytes(text.data(), static_cast<int32_t>(text.size()), 5, 2);
        TarvAlertRecord alert{};
        alert.size = sizeof alert;
        alert.icon = 0;
        alert.message = message.Text();
        alert.buttons[0].present = 1;
        alert.buttonSet = 1;
        HX_HOST_CALL("ReportException",
                     HostEntry<TarvUiAlert::ShowAlertProc>(gTarvViewHFT, TarvUiAlert::kShowAlert)(&alert));
    } catch (...) {
    }
}

void ReportException(uint32_t messageId, int32_t line, const char* file) {
    try {
        RethrowInFamily(line, file);
    } catch (const HxUtil::CErr& e) {
        try {
            general_error report(messageId, file, line);
            report.SetCause(e);
            ShowErrorAlert(report);
        } catch (...) {
            ShowErrorAlert(e); // the context's text could not be had
        }
    }
}
