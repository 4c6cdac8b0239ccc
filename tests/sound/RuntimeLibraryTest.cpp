// A library loaded at run time: its table is whole, or it says it is not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "sound/RuntimeLibrary.h"

namespace {

// Two functions of the C library, which every process has.
struct TTable {
  decltype(&::strlen) strlen = nullptr;
  decltype(&::atoi) atoi = nullptr;
};

TEST(RuntimeLibrary, IsLoadedOnlyWithEveryFunction) {
  struct TCase {
    const char* Library;
    const char* Second;  // the name looked up for the second pointer
    bool Loaded;
  };
  const TCase cases[] = {
      {"libc.so.6", "atoi", true},
      {"libc.so.6", "krk_no_such_function", false},
      {"libkrk-no-such-library.so.0", "atoi", false},
  };
  for (const TCase& c : cases) {
    TTable table;
    const bool loaded =
        LoadRuntimeLibrary(c.Library, {TRuntimeSymbol{"strlen", reinterpret_cast<void**>(&table.strlen)},
                                       TRuntimeSymbol{c.Second, reinterpret_cast<void**>(&table.atoi)}});
    EXPECT_EQ(loaded, c.Loaded) << c.Library << " " << c.Second;
    if (loaded) {
      EXPECT_EQ(table.strlen("four"), 4u);
      EXPECT_EQ(table.atoi("42"), 42);
    } else {
      EXPECT_EQ(table.atoi, nullptr) << "a function not found is left null";
    }
  }
}

// The table made from a list, as the sound's libraries make theirs.
TEST(RuntimeLibrary, TableFromAList) {
#define KRK_TEST_FUNCTIONS(X) X(strlen) X(atoi)
  struct {
    KRK_TEST_FUNCTIONS(KRK_RUNTIME_POINTER)
  } table;
  ASSERT_TRUE(LoadRuntimeLibrary("libc.so.6", {KRK_TEST_FUNCTIONS(KRK_RUNTIME_SYMBOL)}));
  EXPECT_EQ(table.atoi("7"), 7);
#undef KRK_TEST_FUNCTIONS
}

}  // namespace
