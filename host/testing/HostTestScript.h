// Script values as plug-in tests build them, and their count (script/Values.h).
#pragma once
#include "../script/Values.h"
#include "../script/DateText.h"
