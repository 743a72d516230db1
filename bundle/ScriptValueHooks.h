// Gives the signature layer the scripting layer's script values (ScriptValueHooks.cpp).
#pragma once

void InstallScriptValueHooks();
