#include "database/Passwords.h"

#include <gtest/gtest.h>

using namespace karst::database;

TEST(Passwords, HashVerifiesOnlyItsPassword)
{
    const std::string h = HashPassword("口令 secret");
    EXPECT_EQ(h.rfind("$argon2id$", 0), 0u) << h;
    EXPECT_TRUE(VerifyPassword(h, "口令 secret"));
    EXPECT_FALSE(VerifyPassword(h, "口令 secreT"));
    EXPECT_FALSE(VerifyPassword(h, ""));
    // A salt per hash: the same password never gives the same text.
    EXPECT_NE(h, HashPassword("口令 secret"));
}

TEST(Passwords, EmptyAndForeignStoredTexts)
{
    // A cleared password (NULL column, read as empty) accepts only the empty password.
    EXPECT_TRUE(VerifyPassword("", ""));
    EXPECT_FALSE(VerifyPassword("", "x"));
    // A password stored in the clear is never accepted, not even when typed.
    EXPECT_FALSE(VerifyPassword("secret", "secret"));
    EXPECT_FALSE(VerifyPassword(std::string(500, 'a'), "a"));
    // The empty password hashes and verifies like any other.
    EXPECT_TRUE(VerifyPassword(HashPassword(""), ""));
}
