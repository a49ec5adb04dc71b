#include "platform/sql/Session.h"
#include <gtest/gtest.h>

TEST(Session, Placeholder) { SUCCEED(); }
