// A test knob for the stores' writes of more than one step: with TARVIX_STOP_AFTER set to
// "WRITE:STEP" (for example "settings-install:2"), the process kills itself (SIGKILL, as a user
// or the system would) right after that step of that write, so that a test can check what the
// next run finds.  With TARVIX_PAUSE_AFTER set the same way, the process stops itself there
// (SIGSTOP) and goes on when continued, so that a test can run another process meanwhile.
// Unset, they do nothing.
#pragma once

namespace osutil {

// The writes that name their steps (a typed store such as the password lockbox is created in
// three; step 0 of the settings install is before it takes its lock).
inline constexpr const char* kSettingsInstallWrite = "settings-install";
inline constexpr const char* kStoreCreateWrite = "store-create";
inline constexpr const char* kAddressBookWrite = "address-book";
// A wallet file saved: its temporary file written whole (1), then renamed over the wallet (2).
inline constexpr const char* kWalletSaveWrite = "wallet-save";

void StepDone(const char* write, int step);

} // namespace osutil
