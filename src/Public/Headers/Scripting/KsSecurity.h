// The "security" object's settings import: the importer it hands a document's settings file
// to.  Until the security console's importer is installed, a stand-in records the paths it
// was asked for and answers 0.
#pragma once
#include "CHxPathName.h"

#include <cstdint>
#include <string>
#include <vector>

using KsSettingsImporter = int32_t (*)(const CHxPathName& file, bool simplifiedUI);
// Null puts the stand-in back.
void SetKsSettingsImporter(KsSettingsImporter importer);
// The device-independent paths the stand-in was asked to import, in order.
std::vector<std::string>& KsRecordedSettingsImports();
