// tarvix prefs: read and write string values of the preference store in the profile.
#pragma once

int PrefsCommand(int argc, char** argv);
