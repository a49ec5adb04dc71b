// The common controls: page and tab controls (owner-drawn tabs), tree and
// list views, tool bars and tool buttons, status bars with panels, image
// lists.
#pragma once
#include "Controls.h"
#include "StdCtrls.h"
#include <QIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <vector>

// The code below uses these two types only through pointers, so declaring the names is enough
// here. Code that reaches into a menu or a layout has to include the full definition itself.
class TPopupMenu;
class QHBoxLayout;

// ---- image lists -----------------------------------------------------------
class TImageList : public QObject, public TComponent {
public:
    explicit TImageList(TComponent* AOwner);
    int Width = 16;
    int Height = 16;
    int Count() const { return int(images_.size()); }
    int Add(const TGraphic* image);
    int AddImage(const QImage& image);
    // Raises EFileError naming a missing or unreadable file.
    int AddFromFile(const std::string& path);
    void Delete(int i);
    // Empties the vector and does nothing else. Tree nodes, list items and tool buttons keep the
    // image indices they hold, and those indices name no picture until the list is filled again.
    void Clear() { images_.clear(); }
    bool GetBitmap(int i, TBitmap* out) const;
    void Draw(TCanvas* canvas, int x, int y, int index, bool enabled = true) const;
    QIcon Icon(int i) const;
    const QImage* Image(int i) const;

private:
    // The pictures lie in the vector by value. A pointer to one of them is good only until the
    // vector reallocates on growth, loses an entry at or before it, or is cleared, so ask again by
    // index instead of keeping it.
    std::vector<QImage> images_;
};

// ---- page control -----------------------------------------------------------
class TPageControl;

// A page is an ordinary widget control that also carries its caption, its visibility flag and a
// pointer to its page control. The pointer starts null, so a new sheet belongs to no page control
// whatever its owner is. TPageControl is a friend and can change these private fields without
// going through the setters.
class TTabSheet : public TControlT<QWidget> {
public:
    explicit TTabSheet(TComponent* AOwner);
    std::string GetCaption() const { return caption_; }
    void SetCaption(const std::string& v);
    TPageControl* GetPageControl() const { return pageControl_; }
    void SetPageControl(TPageControl* const& p);
    int GetPageIndex() const;
    void SetPageIndex(const int& v);
    bool GetTabVisible() const { return tabVisible_; }
    void SetTabVisible(const bool& v);
    // Reading the property goes through the getter and assigning to it through the setter, on the
    // object passed as this. Both are template arguments, so they must be declared above the
    // property, and the setter takes its value by const reference.
    TProperty<&TTabSheet::GetCaption, &TTabSheet::SetCaption> Caption{this};
    TProperty<&TTabSheet::GetPageControl, &TTabSheet::SetPageControl> PageControl{this};
    TProperty<&TTabSheet::GetPageIndex, &TTabSheet::SetPageIndex> PageIndex{this};
    TProperty<&TTabSheet::GetTabVisible, &TTabSheet::SetTabVisible> TabVisible{this};
    // A plain field, unlike the four properties above: assigning to it runs no code, so nothing is
    // told that the index changed.
    int ImageIndex = -1;

private:
    friend class TPageControl;
    std::string caption_;
    TPageControl* pageControl_ = nullptr;
    bool tabVisible_ = true;
};

class TPageControl : public TControlT<QTabWidget> {
public:
    explicit TPageControl(TComponent* AOwner);
    int PageCount() const { return int(pages_.size()); }
    TTabSheet* Pages(int i) const;
    TTabSheet* GetActivePage() const;
    void SetActivePage(TTabSheet* const& p);
    int GetActivePageIndex() const;
    void SetActivePageIndex(const int& i);
    TProperty<&TPageControl::GetActivePage, &TPageControl::SetActivePage> ActivePage{this};
    TProperty<&TPageControl::GetActivePageIndex, &TPageControl::SetActivePageIndex> ActivePageIndex{this};
    // A page by its caption, or nullptr.
    TTabSheet* FindPage(const std::string& caption) const;
    void SelectNextPage(bool forward = true);
    // Fired when the user switches pages.
    TNotifyEvent OnChange;

    void InsertPage(TTabSheet* p, int index = -1);
    void RemovePage(TTabSheet* p);
    void SyncTab(TTabSheet* p);

private:
    // Raw pointers: destroying the vector deletes no sheet. PageCount() answers the size of this
    // vector and not the tab count that Qt keeps, so use Pages(i) with it and don't mix these
    // indices with those of QTabWidget.
    std::vector<TTabSheet*> pages_;
    bool programmatic_ = false;
};

// ---- tab control --------------------------------------------------------------
using TDrawTabEvent = std::function<void(TObject* Control, int TabIndex, TRect Rect, bool Active)>;

class TTabControl : public TControlT<QWidget> {
public:
    explicit TTabControl(TComponent* AOwner);
    ~TTabControl() override;
    int GetTabIndex() const;
    void SetTabIndex(const int& v);
    TProperty<&TTabControl::GetTabIndex, &TTabControl::SetTabIndex> TabIndex{this};
    // The pointer is const and has no initializer here, so the constructor must set it and it
    // can't be changed later. Tabs are replaced by changing the contents of the list, not by
    // assigning another list.
    TStrings* const Tabs;
    // With OwnerDraw, OnDrawTab paints each tab on Canvas.
    bool OwnerDraw = false;
    TDrawTabEvent OnDrawTab;
    TCanvas* const Canvas;
    TNotifyEvent OnChange;
    QTabBar* TabBar() const { return bar_; }
    // TControl::Realign passes this rectangle to AlignChildren, so the answer decides which area
    // aligned children may fill. The base class answers the contents rectangle of the client
    // widget.
    QRect AlignRect() const override;
    // What a user's click on tab `i` does.
    void ClickTab(int i);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QTabBar* bar_;
    bool programmatic_ = false;
};

// ---- tree view ------------------------------------------------------------------
class TTreeView;

// A node is itself the Qt item, so parent, children and expanded state come straight from Qt and
// no second structure has to be kept in step. Qt's own functions hand back QTreeWidgetItem
// pointers, which need a cast before the members below can be used.
class TTreeNode : public QTreeWidgetItem {
public:
    // Makes an item that is in no tree yet, with -1 for both image indices and a null Data.
    TTreeNode() = default;
    std::string GetText() const;
    void SetText(const std::string& v);
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(const int& v);
    bool GetExpanded() const { return isExpanded(); }
    // Qt keeps the expanded state in the view and not in the item. Put the node into a tree first:
    // outside one this call has no effect and GetExpanded() answers false.
    void SetExpanded(const bool& v) { setExpanded(v); }
    TProperty<&TTreeNode::GetText, &TTreeNode::SetText> Text{this};
    TProperty<&TTreeNode::GetImageIndex, &TTreeNode::SetImageIndex> ImageIndex{this};
    TProperty<&TTreeNode::GetExpanded, &TTreeNode::SetExpanded> Expanded{this};
    // A plain field, while ImageIndex goes through SetImageIndex. A change here runs no code.
    int SelectedIndex = -1;
    // The caller's value; the tree never frees it.
    void* Data = nullptr;

    TTreeNode* Parent() const;
    int Count() const { return childCount(); }
    TTreeNode* Item(int i) const;
    int Level() const;
    int Index() const;
    int AbsoluteIndex() const;
    bool HasChildren() const { return childCount() > 0; }
    // On a leaf this asks for child 0, which does not exist, so the result there is whatever Item
    // answers for an index out of range.
    TTreeNode* getFirstChild() const { return Item(0); }
    TTreeNode* getNextSibling() const;
    TTreeNode* getPrevSibling() const;
    void Expand(bool recurse);
    void Collapse(bool recurse);
    bool Selected() const { return isSelected(); }
    TTreeView* TreeView() const;
    // Removes and frees the node and its children.
    void Delete();

private:
    int imageIndex_ = -1;
};

// Holds nothing but the pointer to its view. The nodes themselves are the items of the Qt tree, so
// there is no separate list here that could disagree with it.
class TTreeNodes {
public:
    explicit TTreeNodes(TTreeView* tree) : tree_(tree) {}
    // A new last sibling of `sibling` (a new root when it is nullptr).
    TTreeNode* Add(TTreeNode* sibling, const std::string& text);
    TTreeNode* AddObject(TTreeNode* sibling, const std::string& text, void* data);
    TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
    TTreeNode* AddChildObject(TTreeNode* parent, const std::string& text, void* data);
    TTreeNode* Insert(TTreeNode* before, const std::string& text);
    void Delete(TTreeNode* node);
    void Clear();
    // All nodes, depth first.
    int Count() const;
    TTreeNode* Item(int absoluteIndex) const;
    TTreeNode* operator[](int i) const { return Item(i); }
    TTreeNode* GetFirstNode() const;
    void BeginUpdate();
    void EndUpdate();

private:
    TTreeView* tree_;
};

using TTVChangedEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;

class TTreeView : public TControlT<QTreeWidget> {
public:
    explicit TTreeView(TComponent* AOwner);
    ~TTreeView() override;
    TTreeNode* GetSelected() const;
    void SetSelected(TTreeNode* const& n);
    TProperty<&TTreeView::GetSelected, &TTreeView::SetSelected> Selected{this};
    TTreeNodes* const Items;
    // Assigning the list runs no code, so the assignment alone does not touch the icons of nodes
    // that already exist.
    TImageList* Images = nullptr;
    bool ReadOnly = true;
    void FullExpand() { expandAll(); }
    void FullCollapse() { collapseAll(); }
    TTreeNode* GetNodeAt(int x, int y) const;
    TTVChangedEvent OnChange;
    TTVChangedEvent OnExpanded;
    TTVChangedEvent OnCollapsed;
    void UpdateIcon(TTreeNode* n);
};

// ---- list view ---------------------------------------------------------------------
class TListView;

// A plain record with no link to its view. Writing to a field through the pointer from Column()
// changes only the record; the Qt header is not told by the assignment.
struct TListColumn {
    std::string Caption;
    int Width = 50;
    TAlignment Alignment = taLeftJustify;
};

// One row of the list. The row is itself a top-level Qt item, which is why ItemCount() can simply
// ask Qt for the number of top-level items.
class TListItem : public QTreeWidgetItem {
public:
    TListItem();
    ~TListItem() override;
    std::string GetCaption() const;
    void SetCaption(const std::string& v);
    // The check state lives in column 0 of the Qt item. Only a full check counts: a partially
    // checked item answers false.
    bool GetChecked() const { return checkState(0) == Qt::Checked; }
    // Setting false differs from never setting it. Qt draws a check box as soon as an item holds a
    // check state, even Unchecked, so this call can make a box appear.
    void SetChecked(const bool& v) { setCheckState(0, v ? Qt::Checked : Qt::Unchecked); }
    TProperty<&TListItem::GetCaption, &TListItem::SetCaption> Caption{this};
    TProperty<&TListItem::GetChecked, &TListItem::SetChecked> Checked{this};
    // The texts of the columns after the first.
    TStrings* const SubItems;
    void* Data = nullptr;
    int ImageIndex = -1;
    int Index() const;
    bool Selected() const { return isSelected(); }
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
using TLVSelectItemEvent = std::function<void(TObject* Sender, TListItem* Item, bool Selected)>;

class TListView : public TControlT<QTreeWidget> {
public:
    explicit TListView(TComponent* AOwner);
    TListColumn* AddColumn(const std::string& caption, int width, TAlignment a = taLeftJustify);
    int ColumnCount() const { return int(columns_.size()); }
    TListColumn* Column(int i);
    void ApplyColumns();
    TListItem* AddItem(const std::string& caption);
    int ItemCount() const { return topLevelItemCount(); }
    TListItem* Item(int i) const;
    void DeleteItem(int i);
    // Qt deletes the items here, so each TListItem pointer kept from before is dangling
    // afterwards. The columns stay, both in columns_ and in the Qt header.
    void ClearItems() { clear(); }
    TListItem* GetSelected() const;
    void SetSelected(TListItem* const& it);
    int GetItemIndex() const;
    void SetItemIndex(const int& v);
    TViewStyle GetViewStyle() const { return viewStyle_; }
    void SetViewStyle(const TViewStyle& v);
    TProperty<&TListView::GetSelected, &TListView::SetSelected> Selected{this};
    TProperty<&TListView::GetItemIndex, &TListView::SetItemIndex> ItemIndex{this};
    TProperty<&TListView::GetViewStyle, &TListView::SetViewStyle> ViewStyle{this};
    bool Checkboxes = false;
    TImageList* SmallImages = nullptr;
    TLVSelectItemEvent OnSelectItem;

private:
    // Each column is allocated on its own, so a TListColumn pointer stays good when the vector
    // grows. It ends when its entry is removed or the view is destroyed.
    std::vector<std::unique_ptr<TListColumn>> columns_;
    TViewStyle viewStyle_ = vsReport;
};

// ---- tool bar ----------------------------------------------------------------------
enum TToolButtonStyle { tbsButton, tbsCheck, tbsDropDown, tbsSeparator, tbsDivider };

class TToolBar;

class TToolButton : public TControlT<QToolButton> {
public:
    explicit TToolButton(TComponent* AOwner);
    std::string GetCaption() const { return caption_; }
    void SetCaption(const std::string& v);
    int GetImageIndex() const { return imageIndex_; }
    void SetImageIndex(const int& v);
    TToolButtonStyle GetStyle() const { return style_; }
    void SetStyle(const TToolButtonStyle& v);
    // Reads Qt's checked state and keeps no copy. A button that is not checkable can't be checked
    // in Qt, so it answers false.
    bool GetDown() const { return isChecked(); }
    void SetDown(const bool& v);
    TProperty<&TToolButton::GetCaption, &TToolButton::SetCaption> Caption{this};
    TProperty<&TToolButton::GetImageIndex, &TToolButton::SetImageIndex> ImageIndex{this};
    TProperty<&TToolButton::GetStyle, &TToolButton::SetStyle> Style{this};
    TProperty<&TToolButton::GetDown, &TToolButton::SetDown> Down{this};
    TPopupMenu* DropdownMenu = nullptr;
    void SetParent(TControl* const& p) override;
    void Click() override;
    TToolBar* ToolBar() const;
    void Refresh();

private:
    std::string caption_;
    int imageIndex_ = -1;
    TToolButtonStyle style_ = tbsButton;
};

class TToolBar : public TControlT<QWidget> {
public:
    explicit TToolBar(TComponent* AOwner);
    // Images and List are plain fields, while ShowCaptions has a setter. Assigning them runs no
    // code, so call RefreshButtons() after changing them on a bar that already has buttons.
    TImageList* Images = nullptr;
    bool GetShowCaptions() const { return showCaptions_; }
    void SetShowCaptions(const bool& v);
    TProperty<&TToolBar::GetShowCaptions, &TToolBar::SetShowCaptions> ShowCaptions{this};
    // Captions beside the pictures (else under them).
    bool List = true;
    bool Flat = true;
    int ButtonCount() const { return int(buttons_.size()); }
    TToolButton* Buttons(int i) const;
    void InsertButton(TToolButton* b);
    void RemoveButton(TToolButton* b);
    // Applies Images, ShowCaptions and List to every button.
    void RefreshButtons();

private:
    QHBoxLayout* layout_;
    // Raw pointers: destroying the vector deletes no button.
    std::vector<TToolButton*> buttons_;
    bool showCaptions_ = false;
};

// ---- status bar ------------------------------------------------------------------------
class TStatusBar;

// Not a widget but a record of text, width and alignment with a pointer back to its bar. It must
// not be used after the bar is gone.
class TStatusPanel {
public:
    explicit TStatusPanel(TStatusBar* bar) : bar_(bar) {}
    std::string GetText() const { return text_; }
    void SetText(const std::string& v);
    int GetWidth() const { return width_; }
    void SetWidth(const int& v);
    TProperty<&TStatusPanel::GetText, &TStatusPanel::SetText> Text{this};
    TProperty<&TStatusPanel::GetWidth, &TStatusPanel::SetWidth> Width{this};
    // Text and Width go through setters, but this is a plain field, so changing it asks for no
    // repaint.
    TAlignment Alignment = taLeftJustify;

private:
    TStatusBar* bar_;
    std::string text_;
    int width_ = 50;
};

class TStatusPanels {
public:
    explicit TStatusPanels(TStatusBar* bar) : bar_(bar) {}
    TStatusPanel* Add();
    int Count() const { return int(panels_.size()); }
    TStatusPanel* Items(int i) const;
    TStatusPanel* operator[](int i) const { return Items(i); }
    void Clear();

private:
    TStatusBar* bar_;
    // Owns the panels. Each is allocated on its own, so pointers to panels survive the growth of
    // the vector but not the removal of their entry.
    std::vector<std::unique_ptr<TStatusPanel>> panels_;
};

class TStatusBar : public TControlT<QWidget> {
public:
    explicit TStatusBar(TComponent* AOwner);
    ~TStatusBar() override;
    TStatusPanels* const Panels;
    bool GetSimplePanel() const { return simplePanel_; }
    // Changes only the flag; the panels and the simple text both keep their contents, so switching
    // back loses nothing. update() merely queues a paint, so several changes in one event handler
    // normally cost a single repaint.
    void SetSimplePanel(const bool& v) { simplePanel_ = v; update(); }
    std::string GetSimpleText() const { return simpleText_; }
    // The text is stored in either mode, so it can be set before SimplePanel is switched on.
    void SetSimpleText(const std::string& v) { simpleText_ = v; update(); }
    TProperty<&TStatusBar::GetSimplePanel, &TStatusBar::SetSimplePanel> SimplePanel{this};
    TProperty<&TStatusBar::GetSimpleText, &TStatusBar::SetSimpleText> SimpleText{this};
    // The panel under x (the last panel takes the rest), or -1.
    int PanelAt(int x) const;
    TRect PanelRect(int i) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool simplePanel_ = false;
    std::string simpleText_;
};
