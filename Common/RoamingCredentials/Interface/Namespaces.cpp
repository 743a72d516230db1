// The namespace table of the generated bindings, which gSOAP's runtime looks up by name.
#include "soapH.h"
#include RC_NSMAP
