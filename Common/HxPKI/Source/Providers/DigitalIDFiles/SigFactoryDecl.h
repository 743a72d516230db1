// The signature factory, as the file provider calls it.
#pragma once
#include <HxPKI/SigFactory.h>
