// Puts the windows of the administration module into the opener table
// under the names the module dispatcher calls them by.
#pragma once

void RegisterAdminOpeners();
