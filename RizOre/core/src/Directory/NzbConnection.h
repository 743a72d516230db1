// Connections to the address-book directory: the record handed to the caller, whose entries
// list, search and group the book's entries, and the connection's own last error.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"

#include <TarvSecurityHandler.h>

#include <string>

// The base of every connection of the handler: the record, the exception record with its text
// and the flag allowing a user interface.
class CConnectionData {
public:
    explicit CConnectionData(bool uiAllowed);
    virtual ~CConnectionData();
    CConnectionData(const CConnectionData&) = delete;
    CConnectionData& operator=(const CConnectionData&) = delete;

    DirConnectionRecord& Record() { return record_; }
    HandlerExceptionRecord& Exception() { return exception_; }
    // The text becomes the connection's last error.
    void SetLastError(const CHxText& text);
    bool UIAllowed() const { return uiAllowed_; }

protected:
    DirConnectionRecord record_{};

private:
    HandlerExceptionRecord exception_{sizeof(HandlerExceptionRecord), nullptr, 0};
    CHxText lastError_;
    bool uiAllowed_;
};

class CNzbConnectionData : public CConnectionData {
public:
    explicit CNzbConnectionData(bool uiAllowed);
    ~CNzbConnectionData() override;

    // The owner of a record made here, else null.
    static CNzbConnectionData* Of(DirConnectionRecord* record);

    // Each answers 1, or -1 when the address book cannot be opened.
    int32_t List(const std::string* group, CHxCab& results);
    int32_t Search(const CHxCab& criteria, const std::string* group, CHxCab& results);
    int32_t GetGroups(CHxCab& out);
};

// The directory's standard entry: its name, identifiers, type and version.
void NzbHandler_FillStdEntry(CHxCab& cab);
