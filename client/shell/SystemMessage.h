// The system message box as the shell's window-free helpers reach it. The
// helpers that must tell the operator something (a bad date text, a
// calculator that cannot start) call ShowSystemMessage; the window layer
// installs the real message box at start-up, and tests install a recorder.
// Without a handler the message goes to the standard error stream.
#pragma once

#include <functional>
#include <string>

namespace karst::shell {

enum class MessageIcon { None, Information, Warning, Error };

struct SystemMessage {
    std::string Text;
    std::string Caption;
    MessageIcon Icon = MessageIcon::None;
};

using SystemMessageHandler = std::function<void(const SystemMessage&)>;

// Installs the handler (an empty function restores the default) and
// returns the one it replaces.
SystemMessageHandler SetSystemMessageHandler(SystemMessageHandler handler);
// Shows the message with an OK button and returns when it is closed.
void ShowSystemMessage(const std::string& text, const std::string& caption,
                       MessageIcon icon = MessageIcon::None);

} // namespace karst::shell
