// The structure builder and parser, for the libraries above the bridge.
#pragma once
#include "../../../Source/Xml/StructBuilderCab.h"
