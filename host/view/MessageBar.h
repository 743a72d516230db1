// The document message bar of a viewer window (MessageBar.cpp).
#pragma once
#include "Commands.h"

#include <TarvPDModelHFT.h>

#include <string>
#include <vector>

namespace tarv::host::view {

struct MessageBarItem {
    std::string command; // the command type
    bool active = false; // "MDCE:Active": shown for this document
    std::string toolBar; // the name of the tool bar "MDCE:ToolBar" names, or empty
};
// Asks the plug-ins' message-bar commands about the document, as a window opening does.
std::vector<MessageBarItem> AskMessageBar(TarvPDDoc doc);

} // namespace tarv::host::view
