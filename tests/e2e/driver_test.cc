// The command line as a user meets it: start-up, options, texts, going home and "-c".
#include <gtest/gtest.h>

#include "world.h"

namespace kel::e2e {
namespace {

using Driver = World;

TEST_F(Driver, NoArgumentsGoesHome) {
  Result r = kel({});
  EXPECT_EQ(r.out, "-> " + home() + "\n");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(wentTo(), home());
}

}  // namespace
}  // namespace kel::e2e
