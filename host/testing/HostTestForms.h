// The forms layer as plug-in tests read it: the forms drawn into dialog items (sig/Forms.h).
#pragma once
#include "../sig/forms/Forms.h"
