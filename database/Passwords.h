// Operator passwords: Argon2id hashes in libsodium's string form (algorithm,
// parameters and salt inside the text), checked in constant time. The
// database stores only these hashes; a NULL password column means the
// operator has no password (an empty one is accepted).
#pragma once
#include <string>
#include <string_view>

namespace karst::database {

// Hash of the password (interactive cost). std::runtime_error when the
// library cannot hash (out of memory).
std::string HashPassword(std::string_view password);

// True when the password matches the stored hash. An empty stored text
// (the NULL of the database) accepts only the empty password; a stored text
// that is not a hash of ours accepts nothing.
bool VerifyPassword(std::string_view storedHash, std::string_view password);

} // namespace karst::database
