// Gives the signature layer the scripting layer's script values ("KsHFT" entries 140 to 154):
// the signing options a script passes become the options cabinet, and seed values are read
// and written as script objects.
#pragma once

void InstallScriptValueHooks();
