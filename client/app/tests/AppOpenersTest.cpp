// The full client: every function name the dispatcher knows is served by an
// opener of a linked module, in both builds, so that no menu item answers
// that the function is not built.
#include "AppOpeners.h"
#include "uInterface.h"
#include "uOpeners.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(AppOpeners, EveryFunctionOfTheDispatcherHasItsOpenerInBothBuilds)
{
    for (bool second : {false, true}) {
        RegisterProgramOpeners(second);
        std::vector<std::string> missing;
        // 打开账套 runs the login wizard of the main window itself.
        for (const TFunctionEntry& f : FunctionTable())
            if (f.Opener && *f.Opener && std::string(f.Opener) != "RunLogin" &&
                !TOpenerTable::Instance().Built(f.Opener))
                missing.push_back(std::string(f.Name) + " → " + f.Opener);
        // The openers the modules call one another through.
        for (const std::string& name : TOpenerTable::Instance().Names())
            if (!TOpenerTable::Instance().Built(name))
                missing.push_back(name);
        std::string list;
        for (const auto& m : missing)
            list += "\n  " + m;
        EXPECT_TRUE(missing.empty()) << (second ? "second build" : "first build") << ":" << list;
    }
}
