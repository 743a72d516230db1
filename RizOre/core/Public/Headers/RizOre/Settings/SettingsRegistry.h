// The three factories of the settings tree: each makes the object of a member entry's type id
// (the entry's kind is not consulted), stores it into the entry and answers it; null for a
// type id without a class in that back end.
#pragma once
#include "RizOre/Settings/SettingsValue.h"

#include <string>

class CabKey;
class XMLTag;

// The plain in-memory object.
ISettingsValue* createGenericSetting(SettingMemberDesc& entry);
// The host-preferences object under a cabinet key, seen as its key.
CabKey* createCabSetting(SettingMemberDesc& entry, const std::string& key);
// The settings-file object with an element name (and, for arrays, the item element name),
// seen as its element.
XMLTag* createXMLSetting(SettingMemberDesc& entry, const std::string& element,
                         const std::string& itemElement);
