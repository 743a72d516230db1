// The identity status of a signer in a result cabinet ("idPriv", 0 to 13) and the properties
// kept with it.  Every setter does nothing for an empty cabinet; every getter answers 0 then.
#pragma once
#include "CHxCab.h"

#include <cstdint>

void SetDigestProperty(CHxCab& cab, int32_t number);
void SetIdProperty(CHxCab& cab, int32_t number);
// A level outside 0 to 13 counts as 0; stores "idPriv", its "idPrivText" and its "id" number,
// and drops a reason stored with an earlier level.
void SetIdPrivProperty(CHxCab& cab, int32_t level);
// Why the identity reads as it does, when the level alone does not say: "idPrivReason", the
// string-table name of a message that replaces the level's messages of kinds 8, 9 and 10.
void SetIdPrivReason(CHxCab& cab, const char* reason);
int32_t GetIdPrivProperty(const CHxCab& cab);
void SetTrustFlagsProperty(CHxCab& cab, int32_t flags);
int32_t GetTrustFlagsProperty(const CHxCab& cab);
// A new host text (the caller's) with the status message of the cabinet's level for kind 8
// (signature properties), 9 or 10; an empty text where the level has none; null for another
// kind or on any failure.
TarvText GetIdPrivMessage(const CHxCab& cab, int32_t kind);
// A new host text with the message of the cabinet's reason; null when it holds none or on any
// failure.
TarvText GetIdPrivReasonMessage(const CHxCab& cab);
