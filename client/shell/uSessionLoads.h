// What a session loads once an operator is in: at the login's last step and
// when another operator takes over the workstation.
#pragma once

// The switches, the current period and its dates, the books' state.
void LoadSessionSwitches();
