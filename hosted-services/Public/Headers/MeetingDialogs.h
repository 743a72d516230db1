// The meeting dialogs: the configure dialog (meeting address and account, or the account alone
// in the simple log-in layout) and the welcome dialog.
#pragma once
#include "CHxText.h"

#include <memory>

class CRtkMeetingConfigure {
public:
    // The dialog edits the caller's three texts; url must hold the address in the simple
    // layout.  While it exists it is the open configure dialog.
    CRtkMeetingConfigure(CHxText* url, CHxText* login, CHxText* password, bool simpleLogin);
    ~CRtkMeetingConfigure();
    CRtkMeetingConfigure(const CRtkMeetingConfigure&) = delete;
    CRtkMeetingConfigure& operator=(const CRtkMeetingConfigure&) = delete;

    // False when the dialog ended with item 2 (cancel), true otherwise.
    bool DoModal(void* viewerDocument);
    // Sets the account name, then the address, of the shown dialog (each when given).
    void SetAccountFields(const char* url, const char* login);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// Fills the open configure dialog; false when there is none.
bool UpdateOpenMeetingConfigure(const char* url, const char* login);

class CRtkMeetingWelcome {
public:
    CRtkMeetingWelcome();
    ~CRtkMeetingWelcome();
    // True only when the dialog ended with item 1.
    bool DoModal(void* viewerDocument);

    class Impl;

private:
    std::unique_ptr<Impl> impl_;
};
