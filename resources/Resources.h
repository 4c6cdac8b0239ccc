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

// The stone pictures in the order of the window's image list: the computer's three looks,
// then the player's ring. The pictures at twice the size have the same names with "@2".
inline constexpr const char* kStoneResources[4] = {"STEIN1", "STEIN2", "STEIN3", "STEINSP"};
