// The default handler's signature properties dialog behind its record's properties callback.
#pragma once

namespace QvkHandler {
void InstallSignatureProperties();
}
