// tarvix prefs: read values and cabinets of the preference store in the profile, write string
// values, and import the settings file a document carries.
#pragma once

int PrefsCommand(int argc, char** argv);
// tarvix prefs import (PrefsImport.cpp).
int PrefsImportCommand(int argc, char** argv);
