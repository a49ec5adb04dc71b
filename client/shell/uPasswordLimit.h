// How long an operator's password may be.
#pragma once

// The most GBK bytes an operator's password holds: what the login wizard's
// password field takes. A new password is typed into fields of the same
// size, so that none is set that could not be typed at the next login.
inline constexpr int PasswordMaxLength = 30;
