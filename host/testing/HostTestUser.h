// The stand-in host's scripted user and the dialogs it answers, as plug-in tests see them:
// scripts, what the user was shown (alerts, failures, pictures), the dialogs and their items
// (ui/ScriptedUser.h, ui/Ui.h), the dialog resources a test adds (ui/Runner.h), and the
// viewer's views and tool bars (ui/Views.h), the files opened in the browser (ui/Browser.h),
// and the layout check over what the user meets (ui/LayoutCheck.h).
#pragma once
#include "../ui/viewer/Browser.h"
#include "../ui/layout/LayoutCheck.h"
#include "../ui/script/Runner.h"
#include "../ui/script/ScriptedUser.h"
#include "../ui/views/ViewMenus.h"
#include "../ui/views/ViewRows.h"
#include "../ui/views/Views.h"
#include "../ui/views/Windows.h"
