/*
 * Fills a table of function pointers by dlopen and dlsym.
 */
#include "sound/RuntimeLibrary.h"

#include <dlfcn.h>

bool LoadRuntimeLibrary(const char* soname, std::initializer_list<TRuntimeSymbol> symbols) {
  void* lib = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!lib) return false;
  bool all = true;
  // The lookup stands before `&& all`, so a miss does not skip the later symbols.
  for (const TRuntimeSymbol& symbol : symbols) all = (*symbol.Address = dlsym(lib, symbol.Name)) && all;
  return all;
}
