// The certificate-security layer behind the documents' script encryption methods.
#pragma once

// Makes the layer the one the methods use.
void InstallDocEncryptionLayer();
