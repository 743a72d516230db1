// Procedures of the sub-plug-ins that their own subsystems supply: the notification handlers,
// scripting and FDF procedures, menu procedures, settings categories and FDF import clients
// that start-up registers.  Until a subsystem fills one in, it does nothing (every handler
// that the host calls already ends in a catch-all).
#pragma once
#include "FDFImport.h"

#include <TarvKsHFT.h>

#include <cstdint>

// Signature layer.
extern "C" void RegisterKsSecurityObjects(void* args,
                                          void* client); // "Quillet:JS": Doc and Security
extern "C" void RegisterScriptingProcedure1(void* args, void* client); // security-handler class
extern "C" void RegisterScriptingProcedure2(void* args,
                                            void* client); // signature-information object
extern "C" void RegisterScriptingProcedure3(void* args, void* client); // FDF
extern "C" void RegisterScriptingProcedure4(void* args, void* client); // FDF
// "Tarvform:Server Notification": registers the FDF callback with the forms layer (FDFImport.h).
extern "C" void RizOreFDFObserver(void* args, void* client);
// Class extender of the host's "SigInfo" objects: adds the signature-information getters.
extern "C" void AddSigInfoMembers(TarvKsObject object, void* client);
// The menu item "RIZORE:AddressBook": runs the trusted-identities manager the dialogs installed
// (nothing without one).
void OpenTrustedIdentityManager();
using TrustedIdentityManagerRunner = void (*)();
void SetTrustedIdentityManagerRunner(TrustedIdentityManagerRunner runner);

// Default handler.
// The settings menu's command: runs the security console the dialogs installed (nothing
// without one).
void QvkHandler_OpenSecuritySettings();
using SecurityConsoleRunner = void (*)();
void SetSecurityConsoleRunner(SecurityConsoleRunner runner);
// The settings categories: each hook hands the console's sink (an SCCategorySink) to the
// factory the handler's settings layer installed; without one it adds nothing.
void QvkHandler_DigitalIDCategories(void* tree);
void QvkHandler_TimeStampServerCategories(void* tree);
using SettingsCategoryFactory = void (*)(void* sink);
void SetDigitalIDCategoryFactory(SettingsCategoryFactory factory);
void SetTimeStampServerCategoryFactory(SettingsCategoryFactory factory);

// The FDF import clients of server settings (FDFImport.h), made by the factories the engine
// sets; a kind without one gets a client that claims nothing.
IFDFImportClient* TSS_RegisterImportClient();  // time-stamp server entries
IFDFImportClient* Tqrv_RegisterImportClient(); // signing-server entries

// Rights-management handler.
extern "C" void Rmx_WatermarkNotify(void* args, void* client); // notifications 57 and 95
extern "C" void Rmx_DocumentNotify(void* args, void* client);  // notification 4
extern "C" void Rmx_PrintNotify(void* args, void* client);     // notifications 32 and 33
