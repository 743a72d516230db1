// The handler records the plug-in registers itself: the default handler's record, whose engine
// is the default security handler engine, and the built-in address book's directory record.
#pragma once
#include <TarvSecurityHandler.h>

#include <HxUtil/Base.h>

#include <map>
#include <string>
#include <vector>

#include "CHxCab.h"
#include "CHxText.h"
#include "QvkHandlerEngine.h"

// The default handler's engine while no engine factory is installed: it answers the handler's
// properties and refuses every operation with "IDS_EngineNotAvailable".
class CQvkHandlerBasicEngine : public CQvkHandlerEngine {
public:
    explicit CQvkHandlerBasicEngine(int32_t userInterface);
    void* GetContext() override { return nullptr; }
    TarvAtom GetHandlerNameAtom() override;
    const char* GetTextProperty(const char* name, int32_t index) override;
    bool GetBoolProperty(const char* name, bool def) override;
    int32_t GetMaxInt() override { return 65535; }
    int32_t GetIntProperty(const char*, int32_t def) override { return def; }
    int32_t Login(int32_t, TarvCab, int32_t) override { Refuse(); }
    void SetLastError(const CHxText& text) override { lastError_ = text; }
    const CHxText& GetLastError() override { return lastError_; }
    int32_t SelectCredential(void*, int32_t, TarvText, TarvCab, int32_t) override { Refuse(); }
    int32_t PerformOperation(int32_t) override { return 1; }
    bool IsOperationAvailable(int32_t) override { return false; }
    void AuthenticateSigner(SigningRequest*) override { Refuse(); }
    bool LoginWithPassword(void*, TarvCab, bool) override { Refuse(); }
    void BeginSignSession(SignatureSizeRequest*) override { Refuse(); }
    void EndSignSession(SignSessionReport*) override {}
    void ValidateSignature(VerifyRequest*) override { Refuse(); }
    int32_t GetContactExportData(int32_t, TarvCab, int32_t) override { Refuse(); }
    int32_t GetReservedData() override { return 0; }
    int32_t OpenCMSEnvelope(TarvEnvelopeOpenRequest*, uint16_t) override { Refuse(); }
    void GetEncryptionCertificates(TarvCab, int32_t) override { Refuse(); }
    CDirSvcsProvider* GetDirectoryServices() override;

private:
    [[noreturn]] static void Refuse();
    int32_t userInterface_;
    CHxText lastError_;
    std::string text_;
};

// A new engine from the installed factory, else a CQvkHandlerBasicEngine (argument 1).
CQvkHandlerEngine* NewQvkHandlerEngine();

// A directory handler a provider owns: its identifier, its information, the directories it
// offers (one entry each, with "dirStdEntryID", "dirStdEntryName" and "dirStdEntryDirType")
// and what it does for one of them.
class CDirHandler : public HxUtil::CBase {
public:
    virtual ~CDirHandler() = default;
    virtual TarvAtom HandlerID() const = 0;
    virtual CHxCab Information() const = 0;
    virtual std::vector<CHxCab> DirectoryEntries() const = 0;
    virtual int32_t GetDirInfo(TarvAtom directory, TarvCab out) = 0;
    virtual int32_t SetDirInfo(TarvCab entry) = 0;
    virtual int32_t Connect(TarvAtom directory, TarvCab params, uint16_t uiAllowed,
                            DirConnectionRecord** connection) = 0;
};

// The directory-services provider of the default handler: its five directory callbacks over
// a list of directory handlers that no operation fills, so the handler offers no directory.
class CDirSvcsProvider : public HxUtil::CBase {
public:
    CDirSvcsProvider();
    virtual ~CDirSvcsProvider();
    CDirSvcsProvider(const CDirSvcsProvider&) = delete;
    CDirSvcsProvider& operator=(const CDirSvcsProvider&) = delete;

    // Makes the five callbacks into the record's directory entries; false when one cannot be
    // made (the record is then incomplete).
    bool FillHandlerRecord(TarvSecurityHandlerRec& record);
    // Destroys the callbacks the record holds (clearing each), then deletes the handlers and
    // empties the list and the directory cache; false as soon as a step failed.
    bool Unregister(TarvSecurityHandlerRec& record);

    // Callbacks 1 and 2: the handlers' information and their directories under "0", "1", ...
    // (none here); a failure becomes the error record's text and 0.
    int32_t ListHandlers(TarvCab out);
    int32_t ListDirectories(TarvCab out);
    // Callbacks 3 to 5: the handler of the directory does the work; 0 when none has it.
    int32_t GetDirInfo(TarvAtom directory, TarvCab out);
    int32_t SetDirInfo(TarvCab entry);
    int32_t Connect(TarvAtom directory, TarvCab params, uint16_t uiAllowed,
                    DirConnectionRecord** connection);
    const HandlerExceptionRecord& ErrorRecord() const { return error_; }

private:
    template <class F> int32_t Enumerate(F&& body);
    void BuildIndex();
    CDirHandler* HandlerOfDirectory(TarvAtom directory);
    void DeleteHandlers();

    std::vector<CDirHandler*> handlers_; // owned
    std::map<TarvAtom, CDirHandler*> byDirectory_;
    std::map<TarvAtom, CDirHandler*> byHandler_;
    HandlerExceptionRecord error_{sizeof(HandlerExceptionRecord), nullptr, 0};
    CHxText* errorText_ = nullptr;
    uint16_t indexBuilt_ = 0;
};
// The directory-services provider of the default handler's global object, or null.
CDirSvcsProvider* QvkHandlerDirSvcs();

// Builds the default handler's record once and registers it through "RizOreHFT" entry 1; false
// when "RizOreHFT" is not held, the handler is registered already, or the registration was
// refused (the record is then torn down again).
bool RegisterQvkHandler();
// Withdraws the default handler's record, destroys its engine and callbacks and clears it.
void QvkHandler_Unregister();
TarvSecurityHandlerRec& QvkHandlerRecord();
// Puts the default handler's callbacks into the record (host callbacks, which the record's
// teardown destroys); the engine field is the caller's.
void FillQvkHandlerCallbacks(TarvSecurityHandlerRec& record);
// The default handler's engine, or null.
CQvkHandlerEngine* QvkHandlerEngine();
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
