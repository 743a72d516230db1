// tarvix prefs: read values and cabinets of the preference store in the profile, and write
// string values.
#pragma once

int PrefsCommand(int argc, char** argv);
