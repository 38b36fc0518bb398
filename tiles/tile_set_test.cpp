/*
 * Holds one test with an empty body, which passes once it runs.
 */
#include <gtest/gtest.h>
TEST(TileSet, Placeholder) {}
