/*
 * Checks, row by row, how a signed result of the stack becomes the unsigned code the library
 * reports.
 */
#include <gtest/gtest.h>

#include <array>

#include "library.h"

namespace {

// One row per group of stack results, as the library reports them.
TEST(StackResults, MapByGroup) {
  struct Case {
    int stack;
    win::DWORD reported;
  };
  // Zero and positive results pass unchanged. Most large negative ones only lose their sign, as
  // -0x400004 gives 0x400004, but -0x300002 moves to 0xD07FFE and -0x100002 keeps just its low
  // part, 2. Small ones have their own codes, and -82 and -85 share one.
  for (const Case& c : std::array<Case, 16>{{{0, 0},
                                             {7, 7},
                                             {-81, 13},
                                             {-82, 0x7FFC},
                                             {-85, 0x7FFC},
                                             {-83, 0x7FFD},
                                             {-84, 0x7FFE},
                                             {-0x300002, 0xD07FFE},
                                             {-0x400004, 0x400004},
                                             {-0x900011, 0x900011},
                                             {-0xB00005, 0xB00005},
                                             {-0xC00013, 0xC00013},
                                             {-0xD00012, 0xD00012},
                                             {-0xE00001, 0xE00001},
                                             {-0x100002, 2},
                                             {-86, 86}}}) {
    // The stack value is printed on failure, as it names the row.
    EXPECT_EQ(radio::MapStackResult(c.stack), c.reported) << c.stack;
  }
}

}  // namespace
