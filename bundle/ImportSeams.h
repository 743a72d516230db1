// The imports that cross from the dialogs to the default handler, which neither library may
// know of the other: wired by the bundle's composition root.
#pragma once

void WireImportSeams();
