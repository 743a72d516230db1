// Dialogs (ui::DialogOf: title, bounds, items) and multi-column list items
// (ui::ListViewOf) as tests read them.
#pragma once
#include "../ui/views/ListViewsShown.h"
#include "../ui/Ui.h"
