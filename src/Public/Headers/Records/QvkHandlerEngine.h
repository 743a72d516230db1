// The default security handler's engine as the handler record's callbacks see it: the
// operations every callback forwards to, in slot order.  The engine itself lives above the
// bridge; it makes itself known through SetQvkHandlerEngineFactory before the plug-in starts.
#pragma once
#include "CHxText.h"

#include <TarvBase.h>
#include <TarvCabHFT.h>
#include <TarvSecurityHandler.h>
#include <TarvSigRecords.h>
#include <TarvTextHFT.h>

#include <cstdint>

class CDirSvcsProvider;

class CQvkHandlerEngine {
public:
    // The engine's PKI context (an HxPKI::Context), made on first use.
    virtual void* GetContext() = 0;
    virtual ~CQvkHandlerEngine() = default;
    virtual TarvAtom GetHandlerNameAtom() = 0;
    // A host string that stays the engine's until the next text property; empty for a name it
    // does not know.
    virtual const char* GetTextProperty(const char* name, int32_t index) = 0;
    virtual bool GetBoolProperty(const char* name, bool def) = 0;
    virtual int32_t GetMaxInt() = 0;
    virtual int32_t GetIntProperty(const char* name, int32_t def) = 0;
    virtual int32_t Login(int32_t operation, TarvCab parameters, int32_t uiAllowed) = 0;
    virtual void SetLastError(const CHxText& text) = 0;
    virtual const CHxText& GetLastError() = 0;
    virtual int32_t SelectCredential(void* documentHolder, int32_t operation, TarvText text,
                                     TarvCab parameters, int32_t uiAllowed) = 0;
    virtual int32_t PerformOperation(int32_t operation) = 0;
    virtual bool IsOperationAvailable(int32_t operation) = 0;
    virtual void AuthenticateSigner(SigningRequest* request) = 0;
    // Acts on the engine's current digital ID; credential is accepted and not used.
    virtual bool LoginWithPassword(void* credential, TarvCab parameters, bool interactive) = 0;
    virtual void BeginSignSession(SignatureSizeRequest* request) = 0;
    virtual void EndSignSession(SignSessionReport* report) = 0;
    virtual void ValidateSignature(VerifyRequest* request) = 0;
    virtual int32_t GetContactExportData(int32_t kind, TarvCab out, int32_t uiAllowed) = 0;
    virtual int32_t GetReservedData() = 0;
    virtual int32_t OpenCMSEnvelope(TarvEnvelopeOpenRequest* request, uint16_t uiAllowed) = 0;
    // The certificates of the user's encryption IDs, DER under 0, 1, ... of out.
    virtual void GetEncryptionCertificates(TarvCab out, int32_t uiAllowed) = 0;
    // The directory services whose callbacks the handler record carries; null for none.
    virtual CDirSvcsProvider* GetDirectoryServices() = 0;
};

// The registered default handler's engine, or null while the handler is not registered.
CQvkHandlerEngine* RegisteredQvkHandlerEngine();

using QvkHandlerEngineFactory = CQvkHandlerEngine* (*)(int32_t userInterface);
// The engine the handler record's new-engine callback makes; without one the handler's engine
// answers its properties and refuses every operation ("IDS_EngineNotAvailable").
void SetQvkHandlerEngineFactory(QvkHandlerEngineFactory factory);
QvkHandlerEngineFactory GetQvkHandlerEngineFactory();

// Run by the handler's shut-down once its record is withdrawn: the engine's shared state goes.
using QvkHandlerShutdownHook = void (*)();
void SetQvkHandlerShutdownHook(QvkHandlerShutdownHook hook);
QvkHandlerShutdownHook GetQvkHandlerShutdownHook();
