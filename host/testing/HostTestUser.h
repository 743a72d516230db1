// The stand-in host's scripted user and the dialogs it answers, as plug-in tests see them:
// scripts, what the user was shown (alerts, failures, pictures), the dialogs and their items
// (ui/ScriptedUser.h, ui/Ui.h), the dialog resources a test adds (ui/Runner.h), and the
// viewer's views and tool bars (ui/Views.h), the files opened in the browser (ui/Browser.h),
// and the layout check over what the user meets (ui/LayoutCheck.h).
#pragma once
#include "../ui/Browser.h"
#include "../ui/LayoutCheck.h"
#include "../ui/Runner.h"
#include "../ui/ScriptedUser.h"
#include "../ui/ViewMenus.h"
#include "../ui/ViewRows.h"
#include "../ui/Views.h"
#include "../ui/Windows.h"
