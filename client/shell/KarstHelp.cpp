// Help topics, base-list refresh and the message-box route.
#include "KarstHelp.h"

#include "KarstOther.h"
#include "SystemMessage.h"

#include "Dialogs.h"
#include "Forms.h"
#include "StrUtils.h"
#include <string>

#include <filesystem>

// Builds help page paths and opens them, reloads open base lists, and hands shell messages to the
// window layer. ShowHelpTopic joins the program folder and topic into a "container::/page" path,
// which HtmlHelpShow takes apart again, so both must keep to that form. The list refresh and the
// message handler work apart from the help code.
void ShowHelpTopic(std::string_view topic)
{
    std::string dir;
    GetExeDir(dir);
    const std::string page = IsBlank(topic) ? std::string("index") : std::string(topic);
    HtmlHelpShow(dir + "/help.chm::/" + page + ".htm");
}

QWidget* HtmlHelpShow(std::string_view path)
{
    std::string container(path);
    std::string page;
    // Without "::/" the whole path counts as the container and the page stays empty.
    if (const size_t sep = container.find("::/"); sep != std::string::npos) {
        page = container.substr(sep + 3);
        container.resize(sep);
    }
    std::filesystem::path folder(container);
    // Only a ".chm" ending is cut, so "/app/help.chm" becomes the folder "/app/help".
    if (EndsText(".chm", container))
        folder.replace_extension();
    // The viewer finds "<topic>.htm" or "<topic>.html" itself.
    std::string_view topic = page;
    for (std::string_view ext : {std::string_view(".htm"), std::string_view(".html")})
        if (EndsText(ext, topic)) {
            topic.remove_suffix(ext.size());
            break;
        }
    if (!karst::ui::ShowHelpTopic(folder.string(), std::string(topic)))
        return nullptr;
    return karst::ui::HelpViewer();
}

void RefreshBaseLists(char kind)
{
    TForm* main = Application ? Application->MainForm() : nullptr;
    if (!main)
        return;
    for (int i = main->MDIChildCount() - 1; i >= 0; --i) {
        TForm* child = main->MDIChildren(i);
        if (!child || child->ClassName() != "TfrmBaseList")
            continue;
        // The class name alone does not give access to the refresh interface, so the cast must
        // succeed as well before the kind is compared.
        if (auto* list = dynamic_cast<TBaseListRefresh*>(child); list && list->BaseListKind() == kind)
            list->ReloadCurrentLevel();
    }
}

void InstallShellMessageBox()
{
    karst::shell::SetSystemMessageHandler([](const karst::shell::SystemMessage& m) {
        unsigned flags = MB_OK;
        switch (m.Icon) {
        case karst::shell::MessageIcon::Information: flags |= MB_ICONINFORMATION; break;
        case karst::shell::MessageIcon::Warning: flags |= MB_ICONWARNING; break;
        case karst::shell::MessageIcon::Error: flags |= MB_ICONERROR; break;
        case karst::shell::MessageIcon::None: break;
        }
        ::MessageBox(m.Text, m.Caption, flags);
    });
}
