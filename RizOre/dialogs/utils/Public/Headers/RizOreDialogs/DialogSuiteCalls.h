// The dialog-suite call wrappers belong to the dialog toolkit, whose text fitting uses them.
#pragma once
#include <DialogSuiteCalls.h>
