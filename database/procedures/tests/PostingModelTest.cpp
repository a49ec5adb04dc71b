#include <gtest/gtest.h>
TEST(PostingModel, Placeholder) {}
