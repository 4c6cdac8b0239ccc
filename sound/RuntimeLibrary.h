#pragma once
// A library loaded at run time, as SDL and libpulse are: the program neither links nor needs
// it, and without it the part that would use it stays silent. Its functions are a table, one
// pointer each, made from a list macro:
//
//   struct TTable { KRK_LIBRARY_FUNCTIONS(KRK_RUNTIME_POINTER) bool Loaded = false; };
//   TTable table;
//   table.Loaded = LoadRuntimeLibrary("libx.so.1", {KRK_LIBRARY_FUNCTIONS(KRK_RUNTIME_SYMBOL)});
//
// (KRK_RUNTIME_SYMBOL fills the variable named `table`.)
#include <initializer_list>

// One function of a table: its name in the library, and the pointer its address goes into.
struct TRuntimeSymbol {
  const char* Name;
  void** Address;
};

// Opens `soname`, for the rest of the run, and looks up every symbol; true when the library and
// each of them were found. What was not found stays null.
bool LoadRuntimeLibrary(const char* soname, std::initializer_list<TRuntimeSymbol> symbols);

#define KRK_RUNTIME_POINTER(name) decltype(&::name) name = nullptr;
#define KRK_RUNTIME_SYMBOL(name) TRuntimeSymbol{#name, reinterpret_cast<void**>(&table.name)},
