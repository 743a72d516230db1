// The bundle's code is the PlugInBridge library and the libraries under it; this file only
// gives the module a translation unit of its own.
