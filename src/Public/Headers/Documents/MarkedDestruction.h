// Destruction of object-layer objects that marks them first, for the host to see.
#pragma once
#include "CQelObj.h"

// Destroys an object of the object layer.  A dictionary, and a stream's dictionary, first get
// /DestroyFlag true; a stream's indirect /Length goes with the stream.
void DestroyWithMarker(CQelObj object);
