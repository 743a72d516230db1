// The procedures through which the host drives the signature layer outside the signature
// plug-in's handler callbacks: three document notifications that keep the documents' records
// and their security stores current, and the layer's start and unload steps.  None lets an
// exception reach the host.
#pragma once
#include <TarvBase.h>

extern "C" {
// Notification 56, before a save writes: the document's store writes what is new.
void SigLayer_WillSave(void* document, void* client);
// Notification 33, once a save is in place: a one-revision document without a handler of the
// layer loses its record; otherwise the record's signature entries are read again.
void SigLayer_DidSave(void* document, void* client);
// Notification 77, before a document closes: its record and store go.
void SigLayer_WillClose(void* document, void* client);
}

// Registers the three notifications with the host (once per host); false on a host failure.
bool SigLayerRegisterNotifications();
// The unload step: destroys the global state, swallowing every failure; true.
bool SigLayerUnload();
// Installs the layer into the host bridge: the exported tables' procedures, and the global
// state made at the plug-in's import and released at its unload with the three notifications
// registered and withdrawn around it.
void InstallSigLayer();
