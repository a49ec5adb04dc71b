// Help topics, the refresh of open base-record lists, and the window
// layer's message box behind the shell's window-free helpers.
#pragma once

#include <string>
#include <string_view>

class QWidget;

// Shows topic (a blank topic means "index") of the program's help: the
// pages "<program folder>/help/<topic>.htm".
void ShowHelpTopic(std::string_view topic);
// Shows "<help container>::/<page>": the container "…/help.chm" stands for
// the folder "…/help" that holds the pages. Returns the help window, or
// nullptr when the page was not shown (the viewer has said why).
QWidget* HtmlHelpShow(std::string_view path);

// What the base tree list window offers so that lists of one kind can be
// reloaded after a record of that kind changed elsewhere.
class TBaseListRefresh {
public:
    virtual ~TBaseListRefresh() = default;
    // The list's kind letter.
    virtual char BaseListKind() const = 0;
    // Reloads the tree level the list shows.
    virtual void ReloadCurrentLevel() = 0;
};

// Reloads, from the last to the first, every open MDI child of the main
// window of class "TfrmBaseList" whose kind is `kind`.
void RefreshBaseLists(char kind);

// Routes the shell's system message boxes (bad date texts, the calculator)
// to the window layer's message box; called once at start-up.
void InstallShellMessageBox();
