// Multi-column list items as tests read them (ui::ListViewOf).
#pragma once
#include "../ui/ListViewsShown.h"
