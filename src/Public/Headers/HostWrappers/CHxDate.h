// The host date wrapper: CHxDate, CHxTimeSpan and CHxCalendarSpan.  The classes live with the
// portable time layer, which stands on them (Common/qvk/src/Jq_TimeDate.h).
#pragma once
#include "Jq_TimeDate.h"
