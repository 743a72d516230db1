// tarvix keychain: add, remove and list the keychains of the profile.
#pragma once

int KeychainCommand(int argc, char** argv);
