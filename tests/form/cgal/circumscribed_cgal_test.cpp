#include <gtest/gtest.h>
TEST(Placeholder, Cgal) {}
