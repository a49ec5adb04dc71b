// The function modules linked into the client fill the opener table here,
// and the hooks between modules are set; both builds call it at start, the
// second build with `secondBuild` set.
#pragma once

void RegisterProgramOpeners(bool secondBuild);
