// The handler records the plug-in registers itself: the default handler's record, whose engine
// is the default security handler engine, and the built-in address book's directory record.
#pragma once
#include <TarvSecurityHandler.h>

#include <string>

// The default handler's engine (its working parts arrive with the engine itself).
class CQvkHandlerEngineImpl {
public:
    explicit CQvkHandlerEngineImpl(int32_t mode);
    virtual ~CQvkHandlerEngineImpl() = default;
    bool GetBoolProperty(const char* name, bool def) const;
    TarvAtom GetAtomProperty(const char* name) const;
    int32_t GetInt32Property(const char* name, int32_t def) const;
    // A host string that stays the engine's; null for a property it does not know.
    const char* GetTextProperty(const char* name) const;

private:
    int32_t mode_;
    std::string uiName_;
};

CQvkHandlerEngineImpl* NewQvkHandlerEngine();

// The directory-services provider of the default handler: fills the record's five directory
// callbacks and keeps a directory record of its own.
class CDirSvcsProvider {
public:
    CDirSvcsProvider();
    void FillHandlerRecord(TarvSecurityHandlerRec& record);
    const TarvDirectoryRec& Record() const { return record_; }

private:
    TarvDirectoryRec record_;
};

// Builds the default handler's record once and registers it through "RizOreHFT" entry 1; false
// when "RizOreHFT" is not held, the handler is registered already, or the registration was
// refused (the record is then torn down again).
bool RegisterQvkHandler();
// Withdraws the default handler's record, destroys its engine and callbacks and clears it.
void QvkHandler_Unregister();
TarvSecurityHandlerRec& QvkHandlerRecord();
// The default handler's engine, or null.
CQvkHandlerEngineImpl* QvkHandlerEngine();
// The atom of "Orvane.Qvkline" (kTarvNullAtom until made).
TarvAtom QvkHandlerNameAtom();

// Builds and registers the address book's record; false when it exists already or the
// registration failed (the record is then torn down).
bool RegisterAddressBookHandler();
// Unregisters the address book's record when it is registered and destroys it.
void TearDownAddressBookHandler();
// The address book's record, or null.
TarvSecurityHandlerRec* AddressBookRecord();

// Forgets the records, as for a plug-in that starts in a new host.
void ResetHandlerRecords();
