// The image of a signature's state: the toolkit keeps the one table.
#pragma once
#include "SigStateIcons.h"
