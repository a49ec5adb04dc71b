// Argon2id through libsodium's crypto_pwhash_str family.
#include "database/Passwords.h"

#include <sodium.h>
#include <stdexcept>

namespace karst::database {
namespace {
void initSodium()
{
    // The static is set once per process, even when threads arrive together; sodium_init answers 1
    // when the library is already initialised, so a negative result alone means failure.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium 初始化失败");
}
} // namespace

std::string HashPassword(std::string_view password)
{
    initSodium();
    char out[crypto_pwhash_STRBYTES];
    // Each call draws a new salt, so hashing one password twice gives two different texts; compare
    // through VerifyPassword, never by string equality.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("密码散列失败");
    return std::string(out);
}

bool VerifyPassword(std::string_view storedHash, std::string_view password)
{
    if (storedHash.empty())
        return password.empty();
    // The buffer size counts the closing NUL, so a text this long cannot be a hash.
    if (storedHash.size() >= crypto_pwhash_STRBYTES)
        return false;
    initSodium();
    std::string hash(storedHash);   // NUL-terminated copy
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

} // namespace karst::database
