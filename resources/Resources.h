#pragma once
// The program's embedded resources: pictures, icon and sounds, looked up by name.
#include <cstddef>

struct TResource {
  const unsigned char* Data = nullptr;
  std::size_t Size = 0;
  explicit operator bool() const { return Data != nullptr; }
};

// The resource of that name, or an empty one when there is none.
TResource FindResource(const char* name);
