// The certificate sources and query records the directory provider answers with.
#pragma once
#include <HxPKI/CertQuery.h>
#include <HxPKI/CertSources.h>
