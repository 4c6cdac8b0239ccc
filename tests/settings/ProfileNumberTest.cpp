#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "settings/Profile.h"

namespace {

constexpr std::int32_t kDef = 77;

struct TNumberCase {
  std::string Text;
  std::int32_t Expected;
};

// One row per rule of the grammar, with the values on either side of each limit.
const TNumberCase kNumberCases[] = {
    // decimal
    {"0", 0},
    {"5", 5},
    {"+7", 7},
    {"-7", -7},
    {"286", 286},
    {"000000000000000000005", 5},
    {"2147483647", 2147483647},
    {"2147483648", kDef},
    {"-2147483648", -2147483647 - 1},
    {"-2147483649", kDef},
    {"99999999999999999999999", kDef},
    // leading spaces only, nothing after the digits
    {" 5", 5},
    {"    -5", -5},
    {"5 ", kDef},
    {"\t5", kDef},
    {"1.5", kDef},
    {"5x", kDef},
    // no number at all
    {"", kDef},
    {"   ", kDef},
    {"+", kDef},
    {"-", kDef},
    {"--7", kDef},
    {"+-7", kDef},
    {"x5", kDef},
    // "$" hexadecimal
    {"$1e", 30},
    {"$1E", 30},
    {"$", kDef},
    {" $10", 16},
    {"$ 10", kDef},
    {"$10 ", kDef},
    {"$1G", kDef},
    {"$-1", kDef},
    {"-$10", kDef},
    {"+$10", kDef},
    {"$7FFFFFFF", 2147483647},
    {"$FFFFFFFF", -1},
    {"$80000000", -2147483647 - 1},
    {"$100000000", kDef},
    {"$00000000FF", 255},
    {"$000000000000", 0},
    // "0x" stands for "$" only at the very start of a text longer than two characters
    {"0x1E", 30},
    {"0X1e", 30},
    {"0x0", 0},
    {"0x", kDef},
    {"0X", kDef},
    {"0x ", kDef},
    {"0xFFFFFFFF", -1},
    {"0x80000000", -2147483647 - 1},
    {"0x00000000FF", 255},
    {"0x100000000", kDef},
    {" 0x10", kDef},
    {"-0x10", kDef},
    {"0x-1", kDef},
    {"00000000FF", kDef},
    {"0x$1", kDef},
};

TEST(ProfileNumber, ReadsByTheGrammar) {
  for (const TNumberCase& c : kNumberCases)
    EXPECT_EQ(ReadProfileNumber(c.Text, kDef), c.Expected) << "text \"" << c.Text << "\"";
}

TEST(ProfileNumber, GivesTheCallersDefault) {
  EXPECT_EQ(ReadProfileNumber("abc", 1), 1);
  EXPECT_EQ(ReadProfileNumber("abc", 0), 0);
  EXPECT_EQ(ReadProfileNumber("abc", -2147483647 - 1), -2147483647 - 1);
}

}  // namespace
