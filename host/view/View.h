// What tests and tarvix do with the viewer's notifications and menu items, and what they read
// back: named notifications ("TarvView" 564 and 565), numbered ones ("TarvView" 41, kept by the
// preference area's notification list) and menu items ("TarvView" 16, 74, 92, 99).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::host::view {

// Calls every procedure registered under name, in the order of registration; answers how
// many ran.  Procedures registered while it runs wait for the next notification; one
// unregistered while it runs is not called.
size_t SendNamed(const std::string& name, void* args = nullptr);
// Registrations under name now.
size_t NamedHandlers(const std::string& name);
// Every registration and unregistration so far, in order ("+name" and "-name").
const std::vector<std::string>& NamedLog();

// Sends a numbered notification to the handlers of "TarvView" entry 41.
void SendNumbered(uint32_t number, void* args = nullptr);
// Handlers registered for the number.
unsigned NumberedHandlers(uint32_t number);

// The host's menu items: "RIZORE:AddressBook" and "qvkline:UserSettings" exist from the start.
void AddMenuItem(const std::string& name);
// Runs the item's procedure as when the user chooses it; false when it has none (or there is
// no such item).
bool ChooseMenuItem(const std::string& name);
bool MenuItemHasProc(const std::string& name);
bool HasMenuItem(const std::string& name);
// The command of the stand-in menu item "Tarvix:ViewCertificate": a certificate file chosen
// in the open dialog is shown through the signature layer's private table (entry 1).
void ViewCertificateCommand();
// The command of "Tarvix:ShowCertificate": the chosen file's first certificate is shown
// through "TessaryCrypto" entry 20 (on standard error when nothing was shown).
void ShowCertificateCommand();
// The command of "Tarvix:ImportSettings": the front document goes to the signature layer's
// settings import (asking allowed); prints "imported", "declined" or "nothing imported".
void ImportSettingsCommand();
// The DER certificates of a file's bytes: every PEM block, else the one DER certificate.
std::vector<std::string> CertificatesIn(std::string_view bytes);
// Item handles handed out by entry 74 and not yet released with entry 92.
size_t OpenMenuItemHandles();

} // namespace tarv::host::view
