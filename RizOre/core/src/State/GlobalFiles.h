// What the layer's global state and its preference accessors share: the user's data folder and
// names of files in it, digests as hexadecimal keys.
#pragma once
#include "CHxPathName.h"

#include <HxUtil/ConstMem.h>

#include <string>

namespace rizore_global {

std::string Hex(const HxUtil::IConstMem& bytes);
std::string Sha1Hex(const HxUtil::IConstMem& bytes);
// The user's data folder (kind 17), made when missing; empty when there is none.
CHxPathName DataFolder(bool create);
CHxPathName Child(const CHxPathName& folder, const char* name);
bool Exists(const CHxPathName& path);

} // namespace rizore_global
