// Page and tab controls, tree and list views, tool bars, status bars and
// image lists over their Qt widgets.
#include "ComCtrls.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Menus.h"
#include "QtText.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStyleOptionTab>

using karst::ui::Fire;
using karst::ui::Q;
using karst::ui::S;

// ---- TImageList ----------------------------------------------------------------
TImageList::TImageList(TComponent* AOwner) : QObject(karst::ui::Internal::ParentWidgetOf(AOwner)), TComponent(AOwner) {}

// Returns the new image's index, or -1 for a null image. Stored images have the list's size, so
// others are stretched without keeping their proportions: in a 16 by 16 list, a 32 by 16 picture
// is squeezed to half its width.
int TImageList::AddImage(const QImage& image)
{
    if (image.isNull()) return -1;
    images_.push_back(image.size() == QSize(Width, Height) ? image
                                                           : image.scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return int(images_.size()) - 1;
}

int TImageList::Add(const TGraphic* image) { return image ? AddImage(image->Image()) : -1; }

int TImageList::AddFromFile(const std::string& path) { return AddImage(karst::ui::LoadPictureFile(path)); }

void TImageList::Delete(int i)
{
    // The images after i move down by one, so an image index kept elsewhere for one of them now
    // names its neighbour. An index out of range is ignored.
    if (i >= 0 && i < Count()) images_.erase(images_.begin() + i);
}

// The pointer leads into the list's own storage. Use it at once and don't keep it across an add or
// a delete.
const QImage* TImageList::Image(int i) const { return i >= 0 && i < Count() ? &images_[size_t(i)] : nullptr; }

bool TImageList::GetBitmap(int i, TBitmap* out) const
{
    const QImage* img = Image(i);
    if (!img || !out) return false;
    out->SetImage(*img);
    return true;
}

void TImageList::Draw(TCanvas* canvas, int x, int y, int index, bool enabled) const
{
    const QImage* img = Image(index);
    QPainter* p = canvas ? canvas->Painter() : nullptr;
    if (!img || !p) return;
    if (enabled) {
        p->drawImage(QPoint(x, y), *img);
    } else {
        // QIcon derives the greyed picture from the normal one, so no separate disabled image has
        // to be stored.
        QIcon icon(QPixmap::fromImage(*img));
        p->drawPixmap(x, y, icon.pixmap(img->size(), QIcon::Disabled));
    }
}

QIcon TImageList::Icon(int i) const
{
    const QImage* img = Image(i);
    return img ? QIcon(QPixmap::fromImage(*img)) : QIcon();
}

// ---- page control -------------------------------------------------------------------
TTabSheet::TTabSheet(TComponent* AOwner) : TControlT<QWidget>(AOwner) {}

void TTabSheet::SetCaption(const std::string& v)
{
    caption_ = v;
    if (pageControl_) pageControl_->SyncTab(this);
}

void TTabSheet::SetPageControl(TPageControl* const& p)
{
    // pageControl_ is not written here: RemovePage clears it and InsertPage sets it. Leaving the
    // old control first keeps the page from being listed in two controls.
    if (pageControl_ == p) return;
    if (pageControl_) pageControl_->RemovePage(this);
    if (p) p->InsertPage(this);
}

int TTabSheet::GetPageIndex() const
{
    if (!pageControl_) return -1;
    for (int i = 0; i < pageControl_->PageCount(); ++i)
        if (pageControl_->Pages(i) == this) return i;
    return -1;
}

void TTabSheet::SetPageIndex(const int& v)
{
    if (!pageControl_) return;
    // RemovePage clears pageControl_, so the control is remembered first. The new index counts in
    // the list without this page: moving A to 1 in A, B, C gives B, A, C.
    TPageControl* pc = pageControl_;
    pc->RemovePage(this);
    pc->InsertPage(this, v);
}

void TTabSheet::SetTabVisible(const bool& v)
{
    tabVisible_ = v;
    if (pageControl_) pageControl_->SyncTab(this);
}

TPageControl::TPageControl(TComponent* AOwner) : TControlT<QTabWidget>(AOwner)
{
    resize(289, 193);
    // Qt emits currentChanged for moves by the user and by code alike. The flag lets OnChange
    // through only when the methods below have not set it around their own changes.
    QObject::connect(this, &QTabWidget::currentChanged, this, [this](int) {
        if (!programmatic_) Fire(OnChange, this);
    });
}

TTabSheet* TPageControl::Pages(int i) const { return i >= 0 && i < PageCount() ? pages_[size_t(i)] : nullptr; }

void TPageControl::InsertPage(TTabSheet* p, int index)
{
    // The default for a missing position and a position past the end both become an append.
    if (index < 0 || index > PageCount()) index = PageCount();
    pages_.insert(pages_.begin() + index, p);
    p->pageControl_ = this;
    // Inserting the first tab makes it current, which emits currentChanged; the flag keeps
    // OnChange quiet meanwhile.
    programmatic_ = true;
    // Qt's tab index counts only the tabs before it in our order.
    insertTab(index, p, Q(p->caption_));
    setTabVisible(index, p->tabVisible_);
    programmatic_ = false;
}

void TPageControl::RemovePage(TTabSheet* p)
{
    programmatic_ = true;
    int i = indexOf(p);
    // removeTab takes the page out without deleting it. The page lives on, and the lines below
    // drop it from pages_, clear its link to this control, give it a parent and hide it.
    if (i >= 0) removeTab(i);
    programmatic_ = false;
    std::erase(pages_, p);
    p->pageControl_ = nullptr;
    p->setParent(ClientWidget());
    p->hide();
}

void TPageControl::SyncTab(TTabSheet* p)
{
    int i = indexOf(p);
    // A page that has no tab here is skipped. Its caption and visibility stay in its fields, and
    // InsertPage applies them when the tab is made.
    if (i < 0) return;
    setTabText(i, Q(p->caption_));
    setTabVisible(i, p->tabVisible_);
}

TTabSheet* TPageControl::GetActivePage() const { return dynamic_cast<TTabSheet*>(currentWidget()); }

void TPageControl::SetActivePage(TTabSheet* const& p)
{
    int i = p ? indexOf(p) : -1;
    // A null page or one from another control leaves the current page as it is.
    if (i < 0) return;
    programmatic_ = true;
    setCurrentIndex(i);
    programmatic_ = false;
}

int TPageControl::GetActivePageIndex() const
{
    TTabSheet* p = GetActivePage();
    // Looks the page up in pages_, so the result fits Pages(i); it is -1 when no page is current.
    for (int i = 0; i < PageCount(); ++i)
        if (pages_[size_t(i)] == p) return i;
    return -1;
}

void TPageControl::SetActivePageIndex(const int& i) { SetActivePage(Pages(i)); }

TTabSheet* TPageControl::FindPage(const std::string& caption) const
{
    for (TTabSheet* p : pages_)
        if (p->caption_ == caption) return p;
    return nullptr;
}

void TPageControl::SelectNextPage(bool forward)
{
    int n = PageCount();
    if (n == 0) return;
    int i = GetActivePageIndex();
    for (int k = 0; k < n; ++k) {
        // Adding n keeps the remainder from going negative: stepping back from page 0 of 3 gives
        // (0 - 1 + 3) % 3 = 2. The loop takes at most n steps, so it also ends when no tab is
        // visible.
        i = (i + (forward ? 1 : -1) + n) % n;
        if (pages_[size_t(i)]->tabVisible_) break;
    }
    setCurrentIndex(indexOf(pages_[size_t(i)]));   // a user's move: fires OnChange
}

// ---- tab control --------------------------------------------------------------------------
namespace {
// Hands the painting of the tabs to the owner's OnDrawTab handler. Unless OwnerDraw is on and a
// handler is set, Qt paints the bar as usual.
class DrawnTabBar : public QTabBar {
public:
    DrawnTabBar(TTabControl* owner) : QTabBar(owner), owner_(owner) {}
protected:
    void paintEvent(QPaintEvent* e) override
    {
        if (!owner_->OwnerDraw || !owner_->OnDrawTab) {
            QTabBar::paintEvent(e);
            return;
        }
        QPainter p(this);
        owner_->Canvas->Font->Assign(*owner_->Font);
        // The canvas borrows a painter that lives only in this call. Detach must run before the
        // painter goes out of scope, so handlers can draw on the canvas only while they are being
        // called.
        owner_->Canvas->Attach(&p);
        for (int i = 0; i < count(); ++i) {
            QRect r = tabRect(i);
            // QRect::right() and bottom() name the last pixel inside, while the handler gets edges
            // just past it: a tab 60 wide at 0 has right() 59 and is passed as 0 to 60.
            Fire(owner_->OnDrawTab, owner_, i, Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), i == currentIndex());
        }
        owner_->Canvas->Detach();
    }
private:
    TTabControl* owner_;
};

// Presents the tabs as a string list without keeping a copy: texts are the tab texts, and the
// object of a string is stored as the tab's data.
class TabStrings : public TStrings {
public:
    explicit TabStrings(TTabControl* t) : t_(t) {}
    QTabBar* bar() const { return t_->TabBar(); }
    int Count() const override { return bar()->count(); }
    std::string Get(int i) const override { return S(bar()->tabText(check(i))); }
    void Put(int i, const std::string& s) override { bar()->setTabText(check(i), Q(s)); }
    std::intptr_t GetObject(int i) const override { return std::intptr_t(bar()->tabData(check(i)).toLongLong()); }
    void PutObject(int i, std::intptr_t o) override { bar()->setTabData(check(i), qlonglong(o)); }
    void InsertObject(int i, const std::string& s, std::intptr_t o) override
    {
        // Inserting or removing a tab can change the current one. Blocking the bar's signals keeps
        // that from reaching OnChange, and restoring the former state rather than false respects a
        // caller that had already blocked them.
        bool b = bar()->blockSignals(true);
        // Qt appends when the index is out of range and returns the real position, so the data is
        // set at the returned index and not at i.
        int at = bar()->insertTab(i, Q(s));
        bar()->setTabData(at, qlonglong(o));
        bar()->blockSignals(b);
    }
    void Delete(int i) override
    {
        bool b = bar()->blockSignals(true);
        bar()->removeTab(check(i));
        bar()->blockSignals(b);
    }
    void Clear() override
    {
        bool b = bar()->blockSignals(true);
        while (bar()->count()) bar()->removeTab(0);
        bar()->blockSignals(b);
    }
private:
    // Returns the index unchanged so that it can wrap an argument, and throws EListError for one
    // outside 0 to Count() - 1.
    int check(int i) const
    {
        if (i < 0 || i >= Count()) throw EListError("列表索引越界 (" + std::to_string(i) + ")");
        return i;
    }
    TTabControl* t_;
};
} // namespace

TTabControl::TTabControl(TComponent* AOwner)
    : TControlT<QWidget>(AOwner), Tabs(new TabStrings(this)), Canvas(new TCanvas), bar_(new DrawnTabBar(this))
{
    resize(289, 193);
    bar_->setDrawBase(true);
    bar_->show();
    QObject::connect(bar_, &QTabBar::currentChanged, this, [this](int) {
        if (!programmatic_) Fire(OnChange, this);
    });
}

// The string list and the canvas are freed here. The bar is a Qt child of this widget and is
// deleted by the base class afterwards.
TTabControl::~TTabControl()
{
    delete Tabs;
    delete Canvas;
}

int TTabControl::GetTabIndex() const { return bar_->currentIndex(); }

void TTabControl::SetTabIndex(const int& v)
{
    programmatic_ = true;
    bar_->setCurrentIndex(v);
    programmatic_ = false;
}

// Acts as a user's click: unlike SetTabIndex it leaves programmatic_ alone, so OnChange fires if
// the index really changes. Clicking the current tab does nothing.
void TTabControl::ClickTab(int i)
{
    if (i >= 0 && i < bar_->count()) bar_->setCurrentIndex(i);
}

// The area left for child controls below the tab row. With a bar 24 high, a 289 by 193 control
// leaves 285 by 165, starting at 2, 26.
QRect TTabControl::AlignRect() const
{
    int h = bar_->sizeHint().height();
    return rect().adjusted(2, h + 2, -2, -2);
}

void TTabControl::resizeEvent(QResizeEvent* e)
{
    // The bar is in no layout, so its place along the top edge has to be set at each resize.
    bar_->setGeometry(0, 0, width(), bar_->sizeHint().height());
    TControlT<QWidget>::resizeEvent(e);
}

// ---- tree view ---------------------------------------------------------------------------------
std::string TTreeNode::GetText() const { return S(text(0)); }
void TTreeNode::SetText(const std::string& v) { setText(0, Q(v)); }

void TTreeNode::SetImageIndex(const int& v)
{
    imageIndex_ = v;
    if (TTreeView* t = TreeView()) t->UpdateIcon(this);
}

// The cast relies on the tree holding only TTreeNode items, which is what newNode creates for the
// Add and Insert methods. Items of another class must not be put into the tree.
TTreeNode* TTreeNode::Parent() const { return static_cast<TTreeNode*>(parent()); }
TTreeNode* TTreeNode::Item(int i) const
{
    return i >= 0 && i < childCount() ? static_cast<TTreeNode*>(child(i)) : nullptr;
}

int TTreeNode::Level() const
{
    int n = 0;
    for (QTreeWidgetItem* p = parent(); p; p = p->parent()) ++n;
    return n;
}

int TTreeNode::Index() const
{
    // Qt's lookups take a non-const pointer but only compare it, hence the const_cast. A node
    // outside a tree and without a parent gets -1.
    if (parent()) return parent()->indexOfChild(const_cast<TTreeNode*>(this));
    return treeWidget() ? treeWidget()->indexOfTopLevelItem(const_cast<TTreeNode*>(this)) : -1;
}

// The position in the order TTreeNodes::Item counts in, parents before their children: with A
// holding A1 and A2, followed by B, node B is 3.
int TTreeNode::AbsoluteIndex() const
{
    TTreeView* t = TreeView();
    if (!t) return -1;
    for (int i = 0, n = t->Items->Count(); i < n; ++i)
        if (t->Items->Item(i) == this) return i;
    return -1;
}

TTreeNode* TTreeNode::getNextSibling() const
{
    int i = Index();
    // Past the last sibling Qt returns null for the index, so the end needs no test of its own.
    if (parent()) return static_cast<TTreeNode*>(parent()->child(i + 1));
    return treeWidget() ? static_cast<TTreeNode*>(treeWidget()->topLevelItem(i + 1)) : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() const
{
    int i = Index();
    // Covers both the first sibling, at 0, and a node that is in no tree, at -1.
    if (i <= 0) return nullptr;
    if (parent()) return static_cast<TTreeNode*>(parent()->child(i - 1));
    return treeWidget() ? static_cast<TTreeNode*>(treeWidget()->topLevelItem(i - 1)) : nullptr;
}

void TTreeNode::Expand(bool recurse)
{
    setExpanded(true);
    if (recurse)
        for (int i = 0; i < childCount(); ++i) Item(i)->Expand(true);
}

void TTreeNode::Collapse(bool recurse)
{
    setExpanded(false);
    if (recurse)
        for (int i = 0; i < childCount(); ++i) Item(i)->Collapse(true);
}

TTreeView* TTreeNode::TreeView() const { return dynamic_cast<TTreeView*>(treeWidget()); }

// The item's destructor takes it out of its tree and deletes its children as well. Pointers to
// this node or to anything below it are invalid afterwards.
void TTreeNode::Delete() { delete this; }

namespace {
TTreeNode* newNode(const std::string& text, void* data)
{
    auto* n = new TTreeNode;
    n->SetText(text);
    n->Data = data;
    return n;
}
// Appends the item, then each child's whole subtree in turn. This depth-first order defines the
// absolute index of a node.
void collect(QTreeWidgetItem* item, std::vector<TTreeNode*>& out)
{
    out.push_back(static_cast<TTreeNode*>(item));
    for (int i = 0; i < item->childCount(); ++i) collect(item->child(i), out);
}
} // namespace

TTreeNode* TTreeNodes::Add(TTreeNode* sibling, const std::string& text) { return AddObject(sibling, text, nullptr); }

TTreeNode* TTreeNodes::AddObject(TTreeNode* sibling, const std::string& text, void* data)
{
    TTreeNode* n = newNode(text, data);
    // The sibling only chooses the level: the node goes to the end of that level, not next to the
    // sibling. A null or top-level sibling means the top level.
    if (sibling && sibling->parent())
        sibling->parent()->addChild(n);
    else
        tree_->addTopLevelItem(n);
    return n;
}

TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const std::string& text) { return AddChildObject(parent, text, nullptr); }

TTreeNode* TTreeNodes::AddChildObject(TTreeNode* parent, const std::string& text, void* data)
{
    TTreeNode* n = newNode(text, data);
    if (parent)
        parent->addChild(n);
    else
        tree_->addTopLevelItem(n);
    return n;
}

TTreeNode* TTreeNodes::Insert(TTreeNode* before, const std::string& text)
{
    TTreeNode* n = newNode(text, nullptr);
    if (!before) {
        tree_->addTopLevelItem(n);
    } else if (before->parent()) {
        // Inserting at the index of the given node puts the new one in its place and moves that
        // node down by one. A null node means an append at the top level, as handled above.
        before->parent()->insertChild(before->parent()->indexOfChild(before), n);
    } else {
        tree_->insertTopLevelItem(tree_->indexOfTopLevelItem(before), n);
    }
    return n;
}

void TTreeNodes::Delete(TTreeNode* node) { delete node; }
void TTreeNodes::Clear() { tree_->clear(); }

int TTreeNodes::Count() const
{
    std::vector<TTreeNode*> all;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) collect(tree_->topLevelItem(i), all);
    return int(all.size());
}

TTreeNode* TTreeNodes::Item(int index) const
{
    // The flat list is built again on each call, so no stored index has to be kept in step when
    // nodes are added, moved or deleted.
    std::vector<TTreeNode*> all;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i) collect(tree_->topLevelItem(i), all);
    return index >= 0 && index < int(all.size()) ? all[size_t(index)] : nullptr;
}

TTreeNode* TTreeNodes::GetFirstNode() const { return static_cast<TTreeNode*>(tree_->topLevelItem(0)); }
// A plain on/off switch, not a counter: after two BeginUpdate calls the first EndUpdate already
// turns painting on again.
void TTreeNodes::BeginUpdate() { tree_->setUpdatesEnabled(false); }
void TTreeNodes::EndUpdate() { tree_->setUpdatesEnabled(true); }

TTreeView::TTreeView(TComponent* AOwner) : TControlT<QTreeWidget>(AOwner), Items(new TTreeNodes(this))
{
    resize(121, 97);
    mouseClicks_ = true;
    setHeaderHidden(true);
    setColumnCount(1);
    QObject::connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem*) {
        // The node is null when nothing is current any more, so handlers must expect that.
        Fire(OnChange, this, static_cast<TTreeNode*>(now));
    });
    QObject::connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) {
        Fire(OnExpanded, this, static_cast<TTreeNode*>(it));
    });
    QObject::connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) {
        Fire(OnCollapsed, this, static_cast<TTreeNode*>(it));
    });
}

TTreeView::~TTreeView()
{
    // Items are deleted by QTreeWidget; no change events while that happens.
    QObject::disconnect(this, nullptr, this, nullptr);
    blockSignals(true);
    clear();
    delete Items;
}

TTreeNode* TTreeView::GetSelected() const { return static_cast<TTreeNode*>(currentItem()); }
// No flag guards this, so a selection made by code fires OnChange too, unlike a page change
// through SetActivePage. Null clears the current node.
void TTreeView::SetSelected(TTreeNode* const& n) { setCurrentItem(n); }

TTreeNode* TTreeView::GetNodeAt(int x, int y) const
{
    // itemAt expects viewport coordinates, while x and y count from the control's corner. With the
    // viewport at 1, 1 the point 10, 20 is looked up as 9, 19.
    return static_cast<TTreeNode*>(itemAt(QPoint(x, y) - viewport()->pos()));
}

void TTreeView::UpdateIcon(TTreeNode* n)
{
    n->setIcon(0, Images ? Images->Icon(n->GetImageIndex()) : QIcon());
}

// ---- list view ----------------------------------------------------------------------------
namespace {
// Presents a row's columns after the first as a string list: string i is the text of column i + 1,
// because column 0 holds the caption. The count is kept here, and objects passed to InsertObject
// are not stored.
class SubItemStrings : public TStrings {
public:
    explicit SubItemStrings(TListItem* item) : item_(item) {}
    int Count() const override { return count_; }
    std::string Get(int i) const override { return S(item_->text(check(i) + 1)); }
    void Put(int i, const std::string& s) override { item_->setText(check(i) + 1, Q(s)); }
    void InsertObject(int i, const std::string& s, std::intptr_t) override
    {
        if (i < 0 || i > count_) throw EListError("列表索引越界 (" + std::to_string(i) + ")");
        // Copies from the end so that no text is overwritten before it has moved. Inserting at 0
        // with two strings copies column 2 to 3, then 1 to 2, and the new text goes into column 1.
        for (int k = count_; k > i; --k) item_->setText(k + 1, item_->text(k));
        item_->setText(i + 1, Q(s));
        ++count_;
    }
    void Delete(int i) override
    {
        check(i);
        // Closes the gap from the front. Deleting 0 of three strings copies column 2 to 1 and 3 to
        // 2, after which column 3, now a leftover, is blanked.
        for (int k = i; k < count_ - 1; ++k) item_->setText(k + 1, item_->text(k + 2));
        item_->setText(count_, QString());
        --count_;
    }
    void Clear() override
    {
        for (int k = 1; k <= count_; ++k) item_->setText(k, QString());
        count_ = 0;
    }
private:
    int check(int i) const
    {
        if (i < 0 || i >= count_) throw EListError("列表索引越界 (" + std::to_string(i) + ")");
        return i;
    }
    TListItem* item_;
    int count_ = 0;
};
} // namespace

TListItem::TListItem() : SubItems(new SubItemStrings(this)) {}
TListItem::~TListItem() { delete SubItems; }
std::string TListItem::GetCaption() const { return S(text(0)); }
void TListItem::SetCaption(const std::string& v) { setText(0, Q(v)); }
int TListItem::Index() const { return treeWidget() ? treeWidget()->indexOfTopLevelItem(const_cast<TListItem*>(this)) : -1; }

TListView::TListView(TComponent* AOwner) : TControlT<QTreeWidget>(AOwner)
{
    resize(250, 150);
    mouseClicks_ = true;
    setRootIsDecorated(false);
    setAllColumnsShowFocus(true);
    setColumnCount(1);
    QObject::connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* old) {
        // A move reports two events, first the row that is left with false, then the new one with
        // true. Either is skipped when there is no such row.
        if (old) Fire(OnSelectItem, this, static_cast<TListItem*>(old), false);
        if (now) Fire(OnSelectItem, this, static_cast<TListItem*>(now), true);
    });
}

TListColumn* TListView::AddColumn(const std::string& caption, int width, TAlignment a)
{
    // Each column is a separate heap object, so the pointers given out stay valid when the vector
    // grows.
    columns_.push_back(std::make_unique<TListColumn>(TListColumn{caption, width, a}));
    ApplyColumns();
    return columns_.back().get();
}

TListColumn* TListView::Column(int i) { return i >= 0 && i < ColumnCount() ? columns_[size_t(i)].get() : nullptr; }

void TListView::ApplyColumns()
{
    // One column remains even when none is defined, since row captions live in column 0.
    setColumnCount(std::max(1, ColumnCount()));
    QStringList labels;
    for (auto& c : columns_) labels << Q(c->Caption);
    setHeaderLabels(labels);
    for (int i = 0; i < ColumnCount(); ++i) {
        setColumnWidth(i, columns_[size_t(i)]->Width);
        Qt::Alignment al = columns_[size_t(i)]->Alignment == taRightJustify ? Qt::AlignRight
                           : columns_[size_t(i)]->Alignment == taCenter  ? Qt::AlignHCenter
                                                                         : Qt::AlignLeft;
        headerItem()->setTextAlignment(i, al | Qt::AlignVCenter);
    }
}

TListItem* TListView::AddItem(const std::string& caption)
{
    auto* it = new TListItem;
    it->SetCaption(caption);
    // Qt shows a check box only on an item that has a check state, so Checkboxes has to be set
    // before the rows are added.
    if (Checkboxes) it->setCheckState(0, Qt::Unchecked);
    for (int i = 0; i < ColumnCount(); ++i) {
        if (columns_[size_t(i)]->Alignment == taRightJustify) it->setTextAlignment(i, Qt::AlignRight | Qt::AlignVCenter);
    }
    addTopLevelItem(it);
    return it;
}

TListItem* TListView::Item(int i) const { return static_cast<TListItem*>(topLevelItem(i)); }
// For an index out of range Qt returns null, and deleting null does nothing.
void TListView::DeleteItem(int i) { delete takeTopLevelItem(i); }
TListItem* TListView::GetSelected() const { return static_cast<TListItem*>(currentItem()); }
void TListView::SetSelected(TListItem* const& it) { setCurrentItem(it); }
int TListView::GetItemIndex() const { return currentItem() ? indexOfTopLevelItem(currentItem()) : -1; }
// An index without a row, such as -1, gives a null item, which clears the current row.
void TListView::SetItemIndex(const int& v) { setCurrentItem(topLevelItem(v)); }
void TListView::SetViewStyle(const TViewStyle& v)
{
    viewStyle_ = v;
    setHeaderHidden(v != vsReport);
}

// ---- tool bar -----------------------------------------------------------------------------
TToolButton::TToolButton(TComponent* AOwner) : TControlT<QToolButton>(AOwner)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    QObject::connect(this, &QToolButton::clicked, this, [this] { Click(); });
    if (TToolBar* bar = ToolBar()) bar->InsertButton(this);
}

TToolBar* TToolButton::ToolBar() const { return dynamic_cast<TToolBar*>(parentWidget()); }

void TToolButton::SetParent(TControl* const& p)
{
    // ToolBar() reads the Qt parent, so the old bar must be told before the parent changes and the
    // new one after it.
    if (TToolBar* old = ToolBar()) old->RemoveButton(this);
    TControlT<QToolButton>::SetParent(p);
    if (TToolBar* bar = ToolBar()) bar->InsertButton(this);
}

void TToolButton::SetCaption(const std::string& v)
{
    caption_ = v;
    Refresh();
}

void TToolButton::SetImageIndex(const int& v)
{
    imageIndex_ = v;
    Refresh();
}

void TToolButton::SetStyle(const TToolButtonStyle& v)
{
    style_ = v;
    setCheckable(v == tbsCheck);
    Refresh();
}

void TToolButton::SetDown(const bool& v)
{
    // Qt ignores setChecked on a button that is not checkable, so this has to come first.
    setCheckable(true);
    setChecked(v);
}

void TToolButton::Refresh()
{
    TToolBar* bar = ToolBar();
    if (style_ == tbsSeparator || style_ == tbsDivider) {
        setText(QString());
        setIcon(QIcon());
        setEnabled(false);
        setFixedWidth(8);
        return;
    }
    bool captions = bar ? bar->GetShowCaptions() : true;
    QIcon icon = bar && bar->Images ? bar->Images->Icon(imageIndex_) : QIcon();
    setIcon(icon);
    setText(Q(caption_));
    // Without an icon the text is shown even when the bar hides captions, as the button would
    // otherwise be blank. A hidden caption moves to the tooltip below.
    if (icon.isNull())
        setToolButtonStyle(Qt::ToolButtonTextOnly);
    else if (!captions)
        setToolButtonStyle(Qt::ToolButtonIconOnly);
    else
        setToolButtonStyle(bar && !bar->List ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    if (!captions && !icon.isNull()) setToolTip(Q(caption_));
}

void TToolButton::Click()
{
    // A drop-down button with a menu opens it at its lower left corner and does not fire OnClick;
    // without a menu it behaves as a plain button.
    if (style_ == tbsDropDown && DropdownMenu) {
        karst::ui::Internal::ShowPopup(DropdownMenu, mapToGlobal(QPoint(0, height())));
        return;
    }
    Fire(OnClick, this);
}

TToolBar::TToolBar(TComponent* AOwner) : TControlT<QWidget>(AOwner), layout_(new QHBoxLayout(this))
{
    layout_->setContentsMargins(1, 1, 1, 1);
    layout_->setSpacing(0);
    layout_->addStretch(1);
    resize(400, 29);
    SetAlign(alTop);
}

void TToolBar::SetShowCaptions(const bool& v)
{
    showCaptions_ = v;
    RefreshButtons();
}

TToolButton* TToolBar::Buttons(int i) const { return i >= 0 && i < ButtonCount() ? buttons_[size_t(i)] : nullptr; }

void TToolBar::InsertButton(TToolButton* b)
{
    // A button can register from its constructor and again from SetParent, so a second insert is
    // ignored.
    if (std::find(buttons_.begin(), buttons_.end(), b) != buttons_.end()) return;
    buttons_.push_back(b);
    // The last layout entry is the stretch added in the constructor. Inserting before it keeps the
    // buttons packed to the left in order: with two buttons the count is 3 and the new one goes to
    // 2.
    layout_->insertWidget(layout_->count() - 1, b);
    b->Refresh();
}

void TToolBar::RemoveButton(TToolButton* b)
{
    std::erase(buttons_, b);
    // This only ends the layout's hold on the button; the button itself is neither deleted nor
    // given another parent.
    layout_->removeWidget(b);
}

void TToolBar::RefreshButtons()
{
    for (auto* b : buttons_) b->Refresh();
}

// ---- status bar -----------------------------------------------------------------------------
void TStatusPanel::SetText(const std::string& v)
{
    text_ = v;
    bar_->update();
}

void TStatusPanel::SetWidth(const int& v)
{
    width_ = v;
    bar_->update();
}

TStatusPanel* TStatusPanels::Add()
{
    panels_.push_back(std::make_unique<TStatusPanel>(bar_));
    bar_->update();
    return panels_.back().get();
}

TStatusPanel* TStatusPanels::Items(int i) const
{
    if (i < 0 || i >= Count()) throw EListError("列表索引越界 (" + std::to_string(i) + ")");
    return panels_[size_t(i)].get();
}

void TStatusPanels::Clear()
{
    // Destroys the panels, so pointers obtained from Add or Items must not be used afterwards.
    panels_.clear();
    bar_->update();
}

TStatusBar::TStatusBar(TComponent* AOwner) : TControlT<QWidget>(AOwner), Panels(new TStatusPanels(this))
{
    mouseClicks_ = true;
    resize(400, 19);
    SetAlign(alBottom);
}

TStatusBar::~TStatusBar() { delete Panels; }

TRect TStatusBar::PanelRect(int i) const
{
    int x = 0;
    for (int k = 0; k < Panels->Count(); ++k) {
        int w = Panels->Items(k)->GetWidth();
        bool last = k == Panels->Count() - 1;
        // The last panel is stretched to the bar's right edge but never made narrower than its own
        // width. Widths 100, 50 and 60 in a bar 400 wide give 0 to 100, 100 to 150 and 150 to 400.
        if (last) w = std::max(w, width() - x);
        if (k == i) return Rect(x, 0, x + w, height());
        x += w;
    }
    return {};
}

int TStatusBar::PanelAt(int x) const
{
    if (simplePanel_) return -1;
    for (int k = 0; k < Panels->Count(); ++k) {
        TRect r = PanelRect(k);
        // The right edge is excluded, so neighbours don't overlap: with a first panel 100 wide, x
        // = 100 belongs to the second.
        if (x >= r.Left && x < r.Right) return k;
    }
    return -1;
}

void TStatusBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setPen(palette().color(QPalette::WindowText));
    if (simplePanel_) {
        p.drawText(rect().adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, Q(simpleText_));
        return;
    }
    for (int k = 0; k < Panels->Count(); ++k) {
        TRect r = PanelRect(k);
        QRect q(r.Left, r.Top, r.Width(), r.Height());
        p.setPen(palette().color(QPalette::Mid));
        // With a thin pen drawRect covers one pixel more than the rectangle's width, so taking off
        // 2 leaves one free column between panels: a panel from 0 to 100 is framed from 0 to 98.
        p.drawRect(q.adjusted(0, 1, -2, -1));
        p.setPen(palette().color(QPalette::WindowText));
        TStatusPanel* panel = Panels->Items(k);
        int al = panel->Alignment == taCenter ? Qt::AlignHCenter : panel->Alignment == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
        p.drawText(q.adjusted(3, 0, -4, 0), al | Qt::AlignVCenter, Q(panel->GetText()));
    }
}
