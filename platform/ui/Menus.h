// Main and pop-up menus built at run time. A TMenuItem holds its children
// in order; Caption "-" makes a separator; items can be taken out
// (Remove), put back (Insert) and freed (Delete, Clear).
#pragma once
#include "Component.h"
#include "Property.h"
#include <QObject>
#include <QPoint>
#include <QMenuBar>
#include <QPointer>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;
class TImageList;
class TMainMenu;
class TPopupMenu;

class TMenuItem : public QObject, public TComponent {
public:
    explicit TMenuItem(TComponent* AOwner);
    ~TMenuItem() override;

    std::string GetCaption() const { return caption_; }
    void SetCaption(const std::string& v);
    TShortCut GetShortCut() const { return shortCut_; }
    void SetShortCut(const TShortCut& v);
    bool GetEnabled() const { return enabled_; }
    void SetEnabled(const bool& v);
    bool GetVisible() const { return visible_; }
    void SetVisible(const bool& v);
    bool GetChecked() const { return checked_; }
    void SetChecked(const bool& v);
    std::string GetHint() const { return hint_; }
    void SetHint(const std::string& v) { hint_ = v; sync(); }
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(const int& v) { imageIndex_ = v; sync(); }

    TProperty<&TMenuItem::GetCaption, &TMenuItem::SetCaption> Caption{this};
    TProperty<&TMenuItem::GetShortCut, &TMenuItem::SetShortCut> ShortCut{this};
    TProperty<&TMenuItem::GetEnabled, &TMenuItem::SetEnabled> Enabled{this};
    TProperty<&TMenuItem::GetVisible, &TMenuItem::SetVisible> Visible{this};
    TProperty<&TMenuItem::GetChecked, &TMenuItem::SetChecked> Checked{this};
    TProperty<&TMenuItem::GetHint, &TMenuItem::SetHint> Hint{this};
    TProperty<&TMenuItem::GetImageIndex, &TMenuItem::SetImageIndex> ImageIndex{this};
    bool RadioItem = false;
    TNotifyEvent OnClick;

    int Count() const { return int(items_.size()); }
    TMenuItem* Items(int i) const;
    TMenuItem* operator[](int i) const { return Items(i); }
    TMenuItem* Parent() const { return parent_; }
    int MenuIndex() const;
    int IndexOf(const TMenuItem* item) const;
    // The child with this caption ('&' ignored), or nullptr.
    TMenuItem* Find(const std::string& caption) const;
    void Add(TMenuItem* item);
    void Insert(int index, TMenuItem* item);
    // Takes the item out without freeing it.
    void Remove(TMenuItem* item);
    // Takes the item out and frees it. While a menu choice is running (its
    // QMenu is still inside its key or mouse handling) the item is only
    // taken out and disabled, and freed once the choice has returned.
    void Delete(int index);
    void Clear();
    bool IsLine() const { return caption_ == "-"; }
    // Fires OnClick (what choosing the item does).
    void Click();
    // True while some item's OnClick runs.
    static bool Choosing();

    QAction* Action() const { return action_; }
    QMenu* SubMenu() const { return menu_; }
    // The menu or menu bar this item's children are shown in.
    QWidget* Container() const;
    void SetContainer(QWidget* w) { container_ = w; rebuild(); }
    TImageList* Images() const;
    void rebuild();

private:
    void sync();
    void releaseLater();
    QAction* present() const;
    std::string caption_;
    std::string hint_;
    TShortCut shortCut_ = 0;
    bool enabled_ = true, visible_ = true, checked_ = false;
    int imageIndex_ = -1;
    QAction* action_;
    QMenu* menu_ = nullptr;
    QWidget* container_ = nullptr;
    TMenuItem* parent_ = nullptr;
    std::vector<TMenuItem*> items_;
    friend class TMainMenu;
    friend class TPopupMenu;
    TImageList* images_ = nullptr;
};

class TMainMenu : public QObject, public TComponent {
public:
    explicit TMainMenu(TComponent* AOwner);
    ~TMainMenu() override;
    TMenuItem* const Items;
    TImageList* GetImages() const { return Items->images_; }
    void SetImages(TImageList* const& v) { Items->images_ = v; Items->rebuild(); }
    TProperty<&TMainMenu::GetImages, &TMainMenu::SetImages> Images{this};
    QMenuBar* MenuBar() const { return bar_; }

private:
    QPointer<QMenuBar> bar_;
};

class TPopupMenu : public QObject, public TComponent {
public:
    explicit TPopupMenu(TComponent* AOwner);
    ~TPopupMenu() override;
    TMenuItem* const Items;
    TImageList* GetImages() const { return Items->images_; }
    void SetImages(TImageList* const& v) { Items->images_ = v; Items->rebuild(); }
    TProperty<&TPopupMenu::GetImages, &TPopupMenu::SetImages> Images{this};
    // Shows the menu at a screen position and returns at once.
    void Popup(int x, int y);
    // Where the menu was last asked to show.
    TPoint PopupPoint() const { return popupPoint_; }
    TNotifyEvent OnPopup;
    QMenu* Menu() const { return menu_; }

private:
    QMenu* menu_;
    TPoint popupPoint_;
};

namespace karst::ui::Internal {
QWidget* MenuBarWidget(TMainMenu* m);
bool OpenMenuBar(QWidget* inWindow);
}
