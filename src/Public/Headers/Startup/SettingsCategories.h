// The settings categories of the security console: the constructors that start-up registers,
// each handed the console's sink when the console opens.
#pragma once
#include <vector>

using SettingsCategoryProc = void (*)(void* tree);
void RegisterSettingsCategory(SettingsCategoryProc proc);
// The list of settings-category constructors, or null before the first registration.
const std::vector<SettingsCategoryProc>* SettingsCategories();
