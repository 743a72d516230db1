// The document layer's permission refusals: a document may refuse a permission (object kind,
// operation) at level 1 (lifted by "CoreTool" 253, restored by 254) or level 2 (lifted only when
// 131 follows 253; 132 restores).  "PDModel" 361 answers 0 while nothing refuses.
#pragma once
#include <TarvPDModelHFT.h>

#include <cstdint>

namespace tarv::host::pdf {

// Makes doc refuse (object, operation) at level 1 or 2; level 0 grants it again.
void RefusePermission(TarvPDDoc doc, int32_t object, int32_t operation, int level);
// Non-zero while the permission is refused (the refusal's level, not lifted).
int32_t PermissionRefusal(TarvPDDoc doc, int32_t object, int32_t operation);
// The lifts in force on the permission (0, 1 or 2).
int PermissionLifts(TarvPDDoc doc, int32_t object, int32_t operation);

} // namespace tarv::host::pdf
