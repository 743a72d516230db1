// Script values as plug-in tests build them, and their count (script/Values.h); the FDFs'
// script objects (script/FDFObjects.h).
#pragma once
#include "../script/Values.h"
#include "../script/DateText.h"
#include "../script/FDFObjects.h"
