#include "TemplateFixture.h"
#include <gtest/gtest.h>
TEST(Demo, Placeholder) {}
