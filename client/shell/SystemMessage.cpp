// Routes the shell's system message boxes to the installed handler.
#include "SystemMessage.h"

#include <cstdio>
#include <utility>

namespace karst::shell {

namespace {
SystemMessageHandler& handlerSlot()
{
    // Built on the first call, so the slot is ready even for code that installs a handler during
    // static initialisation.
    static SystemMessageHandler handler;
    return handler;
}
} // namespace

SystemMessageHandler SetSystemMessageHandler(SystemMessageHandler handler)
{
    return std::exchange(handlerSlot(), std::move(handler));
}

void ShowSystemMessage(const std::string& text, const std::string& caption, MessageIcon icon)
{
    const SystemMessage message{text, caption, icon};
    // An empty std::function tests false, so both a slot never filled and one reset fall through
    // to stderr.
    if (const auto& handler = handlerSlot()) {
        handler(message);
        return;
    }
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
}

} // namespace karst::shell
