// A recording double of the export's dialogs: keeps the fields each dialog was shown with and
// answers with what the test set (confirmed, and the fields as a test changes them).
#pragma once
#include "RizOre/Export/ExportDialogs.h"

#include <functional>
#include <vector>

struct RecordingExportDialogs : IExportDialogs {
    RecordingExportDialogs() : previous_(SetExportDialogs(this)) {}
    ~RecordingExportDialogs() override { SetExportDialogs(previous_); }
    RecordingExportDialogs(const RecordingExportDialogs&) = delete;
    RecordingExportDialogs& operator=(const RecordingExportDialogs&) = delete;

    bool RequestInfo(RequestInfoFields& f) override {
        requestInfos.push_back(f);
        if (onRequestInfo) onRequestInfo(f);
        return confirm;
    }
    bool ExportOptions(ExportOptionsFields& f) override {
        options.push_back(f);
        if (onOptions) onOptions(f);
        return confirm;
    }
    bool Mail(MailFields& f) override {
        mails.push_back(f);
        if (onMail) onMail(f);
        return confirm;
    }

    bool confirm = true;
    std::function<void(RequestInfoFields&)> onRequestInfo;
    std::function<void(ExportOptionsFields&)> onOptions;
    std::function<void(MailFields&)> onMail;
    std::vector<RequestInfoFields> requestInfos;
    std::vector<ExportOptionsFields> options;
    std::vector<MailFields> mails;

private:
    IExportDialogs* previous_;
};
