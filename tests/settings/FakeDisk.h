#pragma once
// A disk that runs full or fails under the settings file, for the tests: this test program's
// own write() and fsync() stand in front of the system's, and while a fault is set they act
// on the files in one folder as a full or failing disk would. Every other file is left alone.
#include <cstddef>
#include <string>

namespace FakeDisk {

// Files in `folder` take `freeBytes` more bytes in all; then each write fails with ENOSPC.
void Fill(const std::string& folder, std::size_t freeBytes);

// fsync() fails with `error` on the files in `folder` (fileSyncs) or on the folder itself.
void FailSync(const std::string& folder, int error, bool fileSyncs, bool folderSyncs);

// The disk as it really is again.
void Clear();

// Writes refused since the last Clear(): a check that the fault took effect.
int RefusedWrites();

}  // namespace FakeDisk
