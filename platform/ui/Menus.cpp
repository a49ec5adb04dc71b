// Menus over QAction, QMenu and QMenuBar, and the short-cut texts.
#include "Menus.h"
#include "ComCtrls.h"
#include "Controls.h"
#include "Forms.h"
#include "QtText.h"
#include "Exceptions.h"
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <cctype>

using karst::ui::Fire;
using karst::ui::Q;
using karst::ui::S;

namespace {
// How many menu choices are running (nested when a chosen item's handler
// runs a modal window from which another item is chosen). While one runs,
// the QMenu or QMenuBar that delivered it is still inside its own event
// handling, so no item may be freed at once.
int g_choosing = 0;

struct KeyName {
    WORD key;
    const char* name;
};
constexpr KeyName kKeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"}, {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"}, {VK_SPACE, "Space"},
    {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"}, {VK_HOME, "Home"}, {VK_LEFT, "Left"},
    {VK_UP, "Up"}, {VK_RIGHT, "Right"}, {VK_DOWN, "Down"}, {VK_INSERT, "Ins"}, {VK_DELETE, "Del"}};

// The menu bar shows the title the keyboard is on. Alt (or F10) puts the
// bar under the keyboard with its first title current, but the style draws
// a title only while its menu is open, so a bar taken by the keyboard
// looked untouched and the operator could not tell where the arrows were.
class MenuBarStyle : public QProxyStyle {
public:
    MenuBarStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuBarItem && (option->state & State_Selected) && (option->state & State_Enabled) &&
            !(option->state & State_Sunken)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem current(*item);
                current.state |= State_Sunken;
                QProxyStyle::drawControl(element, &current, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

std::string lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

QKeySequence keySequence(TShortCut s)
{
    if (!s) return QKeySequence();
    int key = karst::ui::QtKeyOf(WORD(s & 0xFF));
    if (!key) return QKeySequence();
    Qt::KeyboardModifiers m;
    if (s & scShift) m |= Qt::ShiftModifier;
    if (s & scCtrl) m |= Qt::ControlModifier;
    if (s & scAlt) m |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(m, Qt::Key(key)));
}
} // namespace

TShortCut TextToShortCut(const std::string& text)
{
    TShortCut mods = 0;
    std::string rest = text;
    for (;;) {
        auto plus = rest.find('+');
        if (plus == std::string::npos || plus + 1 >= rest.size()) break;
        std::string m = lower(rest.substr(0, plus));
        if (m == "ctrl") mods |= scCtrl;
        else if (m == "shift") mods |= scShift;
        else if (m == "alt") mods |= scAlt;
        else return 0;
        rest = rest.substr(plus + 1);
    }
    std::string k = lower(rest);
    if (k.size() == 1 && std::isalnum(static_cast<unsigned char>(k[0])))
        return TShortCut(mods | WORD(std::toupper(static_cast<unsigned char>(k[0]))));
    if (k.size() >= 2 && k[0] == 'f' && std::isdigit(static_cast<unsigned char>(k[1]))) {
        int n = std::atoi(k.c_str() + 1);
        if (n >= 1 && n <= 12) return TShortCut(mods | WORD(VK_F1 + n - 1));
        return 0;
    }
    for (const auto& kn : kKeyNames)
        if (lower(kn.name) == k) return TShortCut(mods | kn.key);
    if (k == "insert") return TShortCut(mods | VK_INSERT);
    if (k == "delete") return TShortCut(mods | VK_DELETE);
    return 0;
}

std::string ShortCutToText(TShortCut s)
{
    if (!s) return {};
    std::string r;
    if (s & scShift) r += "Shift+";
    if (s & scCtrl) r += "Ctrl+";
    if (s & scAlt) r += "Alt+";
    WORD k = WORD(s & 0xFF);
    if ((k >= 'A' && k <= 'Z') || (k >= '0' && k <= '9')) return r + char(k);
    if (k >= VK_F1 && k <= VK_F12) return r + "F" + std::to_string(k - VK_F1 + 1);
    for (const auto& kn : kKeyNames)
        if (kn.key == k) return r + kn.name;
    return {};
}

namespace karst::ui::Internal {
QWidget* MenuBarWidget(TMainMenu* m) { return m ? m->MenuBar() : nullptr; }

// F10 opens the window's first menu, as Alt then Down does; false when the
// window has no menu bar shown (a dialog).
bool OpenMenuBar(QWidget* inWindow)
{
    auto* form = inWindow ? dynamic_cast<TForm*>(inWindow->window()) : nullptr;
    QMenuBar* bar = form && form->GetMenu() ? form->GetMenu()->MenuBar() : nullptr;
    if (!bar || !bar->isVisible()) return false;
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->isEnabled() && !a->isSeparator()) {
            bar->setActiveAction(a);
            return true;
        }
    return false;
}
void ShowPopup(TPopupMenu* menu, QPoint globalPos)
{
    if (menu) menu->Popup(globalPos.x(), globalPos.y());
}
} // namespace karst::ui::Internal

// ---- TMenuItem ---------------------------------------------------------------
TMenuItem::TMenuItem(TComponent* AOwner)
    : QObject(karst::ui::Internal::ParentWidgetOf(AOwner)), TComponent(AOwner), action_(new QAction(this))
{
    QObject::connect(action_, &QAction::triggered, this, [this] { Click(); });
}

TMenuItem::~TMenuItem()
{
    for (TMenuItem* c : items_) {
        c->parent_ = nullptr;
        c->setParent(nullptr);
        delete c;
    }
    items_.clear();
    if (parent_) parent_->Remove(this);
    delete menu_;
}

TMenuItem* TMenuItem::Items(int i) const
{
    if (i < 0 || i >= Count()) throw EListError("菜单索引越界 (" + std::to_string(i) + ")");
    return items_[size_t(i)];
}

int TMenuItem::IndexOf(const TMenuItem* item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] == item) return int(i);
    return -1;
}

int TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

TMenuItem* TMenuItem::Find(const std::string& caption) const
{
    auto strip = [](std::string s) {
        std::erase(s, '&');
        return s;
    };
    for (TMenuItem* c : items_)
        if (strip(c->caption_) == strip(caption)) return c;
    return nullptr;
}

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

void TMenuItem::Insert(int index, TMenuItem* item)
{
    if (!item || item == this) return;
    if (item->parent_) item->parent_->Remove(item);
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
    item->setParent(this);
    if (!menu_ && !container_) {
        menu_ = new QMenu;
        sync();
        if (parent_) parent_->rebuild();
    }
    item->sync();
    rebuild();
}

void TMenuItem::Remove(TMenuItem* item)
{
    int i = IndexOf(item);
    if (i < 0) return;
    items_.erase(items_.begin() + i);
    item->parent_ = nullptr;
    if (item->parent() == this) item->setParent(nullptr);
    rebuild();
}

void TMenuItem::Delete(int index)
{
    TMenuItem* item = Items(index);
    Remove(item);
    if (g_choosing > 0)
        item->releaseLater();
    else
        delete item;
}

void TMenuItem::releaseLater()
{
    // Out of every menu and short-cut list now; the objects themselves go
    // once the choice that is running has returned to the event loop.
    std::vector<TMenuItem*> pending{this};
    while (!pending.empty()) {
        TMenuItem* m = pending.back();
        pending.pop_back();
        for (QAction* a : {m->action_, m->menu_ ? m->menu_->menuAction() : nullptr}) {
            if (!a) continue;
            a->setShortcut(QKeySequence());
            a->setEnabled(false);
            for (QObject* o : a->associatedObjects())
                if (auto* w = qobject_cast<QWidget*>(o)) w->removeAction(a);
        }
        m->OnClick = nullptr;
        pending.insert(pending.end(), m->items_.begin(), m->items_.end());
    }
    deleteLater();
}

bool TMenuItem::Choosing() { return g_choosing > 0; }

void TMenuItem::Clear()
{
    while (Count()) Delete(Count() - 1);
}

void TMenuItem::Click()
{
    ++g_choosing;
    struct Done {
        ~Done() { --g_choosing; }
    } done;
    // The handler may free this item (a menu rebuilt by its own function):
    // it runs on a copy.
    TNotifyEvent handler = OnClick;
    Fire(handler, this);
}

QWidget* TMenuItem::Container() const { return container_ ? container_ : menu_; }

TImageList* TMenuItem::Images() const
{
    const TMenuItem* root = this;
    while (root->parent_) root = root->parent_;
    return root->images_;
}

QAction* TMenuItem::present() const { return menu_ && !container_ ? menu_->menuAction() : action_; }

void TMenuItem::sync()
{
    QString text = Q(caption_);
    for (QAction* a : {action_, menu_ ? menu_->menuAction() : nullptr}) {
        if (!a) continue;
        a->setSeparator(IsLine());
        // A separator draws as a line; a text on it would be drawn as a
        // section title by some styles.
        a->setText(IsLine() ? QString() : text);
        a->setEnabled(enabled_);
        a->setVisible(visible_);
        a->setToolTip(Q(hint_));
        a->setStatusTip(Q(hint_));
        TImageList* il = Images();
        a->setIcon(il ? il->Icon(imageIndex_) : QIcon());
    }
    action_->setCheckable(checked_ || RadioItem);
    action_->setChecked(checked_);
    action_->setShortcut(keySequence(shortCut_));
    action_->setShortcutContext(Qt::WindowShortcut);
    if (menu_) menu_->setTitle(text);
}

void TMenuItem::rebuild()
{
    QWidget* c = Container();
    if (!c) return;
    for (QAction* a : c->actions()) c->removeAction(a);
    for (TMenuItem* item : items_) {
        item->sync();
        c->addAction(item->present());
        // Short cuts work while the menu is closed too.
        if (item->present() != item->action_ || !item->shortCut_) continue;
        if (QWidget* w = c->window(); w && w != c) w->addAction(item->action_);
    }
}

void TMenuItem::SetCaption(const std::string& v)
{
    caption_ = v;
    sync();
    if (parent_) parent_->rebuild();
}

void TMenuItem::SetShortCut(const TShortCut& v)
{
    shortCut_ = v;
    sync();
}

void TMenuItem::SetEnabled(const bool& v)
{
    enabled_ = v;
    sync();
}

void TMenuItem::SetVisible(const bool& v)
{
    visible_ = v;
    sync();
}

void TMenuItem::SetChecked(const bool& v)
{
    checked_ = v;
    if (v && RadioItem && parent_) {
        for (TMenuItem* s : parent_->items_)
            if (s != this && s->RadioItem && s->checked_) {
                s->checked_ = false;
                s->sync();
            }
    }
    sync();
}

// ---- TMainMenu / TPopupMenu -------------------------------------------------------
TMainMenu::TMainMenu(TComponent* AOwner)
    : QObject(karst::ui::Internal::ParentWidgetOf(AOwner)), TComponent(AOwner), Items(new TMenuItem(nullptr)), bar_(new QMenuBar)
{
    bar_->hide();
    auto* style = new MenuBarStyle;
    style->setParent(bar_);
    bar_->setStyle(style);
    Items->SetContainer(bar_);
}

TMainMenu::~TMainMenu()
{
    delete Items;
    if (bar_ && !bar_->parent()) delete bar_.data();
}

TPopupMenu::TPopupMenu(TComponent* AOwner)
    : QObject(karst::ui::Internal::ParentWidgetOf(AOwner)), TComponent(AOwner), Items(new TMenuItem(nullptr)), menu_(new QMenu)
{
    Items->SetContainer(menu_);
    QObject::connect(menu_, &QMenu::aboutToShow, this, [this] { Fire(OnPopup, this); });
}

TPopupMenu::~TPopupMenu()
{
    delete Items;
    delete menu_;
}

void TPopupMenu::Popup(int x, int y)
{
    popupPoint_ = Point(x, y);
    Fire(OnPopup, this);
    if (karst::ui::Headless()) return;   // nothing to show on; the items stay callable
    QSignalBlocker block(menu_);
    menu_->popup(QPoint(x, y));
}

// ---- the MDI window list of a main form ------------------------------------

TMenuItem* TForm::GetWindowMenu() const { return windowMenu_.data(); }

void TForm::SetWindowMenu(TMenuItem* const& v)
{
    if (windowMenu_ == v) return;
    if (windowMenu_) {
        for (TMenuItem* m : windowMenuItems_) {
            int i = windowMenu_->IndexOf(m);
            if (i >= 0) windowMenu_->Delete(i);
        }
    }
    windowMenuItems_.clear();
    windowMenu_ = v;
    if (!v) return;
    // The submenu exists once the item has children; an item without any
    // gets its list when the form renews it by hand.
    if (QMenu* sub = v->SubMenu())
        QObject::connect(sub, &QMenu::aboutToShow, this, [this] { RefreshWindowMenu(); });
}

void TForm::RefreshWindowMenu()
{
    if (!windowMenu_) {
        windowMenuItems_.clear();
        return;
    }
    for (TMenuItem* m : windowMenuItems_) {
        int i = windowMenu_->IndexOf(m);
        if (i >= 0) windowMenu_->Delete(i);
    }
    windowMenuItems_.clear();
    std::vector<TForm*> open;
    for (int i = 0; i < MDIChildCount(); ++i)
        if (TForm* f = MDIChildren(i); f && (f->isVisible() || f->FrameWidget()->isVisible()))
            open.push_back(f);
    if (open.empty()) return;
    auto* line = new TMenuItem(nullptr);
    line->Caption = "-";
    windowMenu_->Add(line);
    windowMenuItems_.push_back(line);
    TForm* active = ActiveMDIChild();
    int n = 0;
    for (TForm* f : open) {
        auto* m = new TMenuItem(nullptr);
        m->Caption = "&" + std::to_string(++n) + " " + std::string(f->Caption);
        m->Checked = f == active;
        QPointer<TForm> target(f);
        m->OnClick = [target](TObject*) {
            if (!target) return;
            if (target->WindowState == wsMinimized) target->WindowState = wsNormal;
            target->BringToFront();
        };
        windowMenu_->Add(m);
        windowMenuItems_.push_back(m);
    }
}

// ---- short cuts of pop-up menus ---------------------------------------------

namespace {
TMenuItem* popupItemForShortCut(TMenuItem* parent, TShortCut sc, bool usable)
{
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* m = parent->Items(i);
        if (usable && (!m->Visible || !m->Enabled)) continue;
        if (m->ShortCut == sc && m->Count() == 0) return m;
        if (TMenuItem* inner = popupItemForShortCut(m, sc, usable)) return inner;
    }
    return nullptr;
}
} // namespace

namespace karst::ui::Internal {
bool PopupMenuKey(TControl* c, WORD key, TShiftState shift)
{
    if (!key) return false;
    const TShortCut sc = ::ShortCut(key, shift);
    for (; c; c = c->Parent) {
        TPopupMenu* menu = c->PopupMenu;
        if (!menu || !popupItemForShortCut(menu->Items, sc, false)) continue;
        // The menu's own set-up (items enabled for the current line) runs
        // first, as when it opens; a disabled item spends the key.
        Fire(menu->OnPopup, menu);
        if (TMenuItem* item = popupItemForShortCut(menu->Items, sc, true))
            item->Click();
        return true;
    }
    return false;
}
} // namespace karst::ui::Internal
