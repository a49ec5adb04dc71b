// The standard controls over their Qt widgets.
#include "StdCtrls.h"
#include "Exceptions.h"
#include "Forms.h"
#include "Gbk.h"
#include "QtText.h"
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QValidator>
#include <cmath>

using karst::ui::Fire;
using karst::ui::Q;
using karst::ui::QLines;
using karst::ui::S;
using namespace karst::ui::Internal;

namespace {
// Byte lengths as GBK counts them, on the window layer's QStrings.
int GbkLength(const QString& s) { return int(gbk::byteLength(S(s))); }
// A negative limit counts as 0. The text goes through UTF-8 because the gbk functions take
// std::string.
QString GbkLeft(const QString& s, int maxBytes) { return Q(gbk::leftBytes(S(s), size_t(std::max(0, maxBytes)))); }
} // namespace

namespace {
// Rejects input that would make the text longer than a GBK byte count.
class GbkLengthValidator : public QValidator {
public:
    GbkLengthValidator(QObject* parent, int maxBytes) : QValidator(parent), max_(maxBytes) {}
    State validate(QString& input, int&) const override
    {
        // A limit of 0 or less means no limit. Two Chinese characters take 4 bytes in GBK, so a
        // limit of 4 accepts them and a limit of 3 refuses them. On Invalid the line edit drops
        // the change.
        return max_ > 0 && GbkLength(input) > max_ ? Invalid : Acceptable;
    }
    int max_;
};

// The combo box itself is the store: texts are its items and object numbers sit in the item data
// as 64-bit integers. Nothing is cached, so items added directly through Qt are seen here too.
class ComboStrings : public TStrings {
public:
    explicit ComboStrings(TComboBox* c) : c_(c) {}
    int Count() const override { return c_->count(); }
    std::string Get(int i) const override { check(i); return S(c_->itemText(i)); }
    void Put(int i, const std::string& s) override { check(i); c_->setItemText(i, Q(s)); }
    std::intptr_t GetObject(int i) const override { check(i); return std::intptr_t(c_->itemData(i).toLongLong()); }
    void PutObject(int i, std::intptr_t o) override { check(i); c_->setItemData(i, qlonglong(o)); }
    void InsertObject(int i, const std::string& s, std::intptr_t o) override
    {
        // A sorted box ignores the index asked for. The new item goes behind its equals: "b" put
        // into a, b, b, c lands at index 3. The comparison is by UTF-8 bytes, the same order
        // SetSorted produces.
        if (c_->sorted_) {
            i = 0;
            while (i < c_->count() && S(c_->itemText(i)) <= s) ++i;
        }
        // Qt may select the first item put into an empty box. Signals stay blocked while that is
        // undone, and the earlier blocking state is put back afterwards.
        bool block = c_->blockSignals(true);
        int keep = c_->currentIndex();
        c_->insertItem(i, Q(s), qlonglong(o));
        // A new item never becomes the current one by itself.
        if (keep < 0 && c_->GetStyle() != csDropDownList) c_->setCurrentIndex(-1);
        if (keep < 0 && c_->GetStyle() == csDropDownList) c_->setCurrentIndex(-1);
        c_->blockSignals(block);
    }
    void Delete(int i) override { check(i); c_->removeItem(i); }
    void Clear() override { c_->clear(); }

private:
    // Qt quietly ignores an index outside the list, so it is checked here first and callers get an
    // EListError.
    void check(int i) const
    {
        if (i < 0 || i >= c_->count()) throw EListError("列表索引越界 (" + std::to_string(i) + ")");
    }
    TComboBox* c_;
};

class ListStrings : public TStrings {
public:
    explicit ListStrings(TListBox* l) : l_(l) {}
    int Count() const override { return l_->count(); }
    std::string Get(int i) const override { return S(item(i)->text()); }
    void Put(int i, const std::string& s) override { item(i)->setText(Q(s)); }
    std::intptr_t GetObject(int i) const override { return std::intptr_t(item(i)->data(Qt::UserRole).toLongLong()); }
    void PutObject(int i, std::intptr_t o) override { item(i)->setData(Qt::UserRole, qlonglong(o)); }
    void InsertObject(int i, const std::string& s, std::intptr_t o) override
    {
        auto* it = new QListWidgetItem(Q(s));
        it->setData(Qt::UserRole, qlonglong(o));
        // The item is prepared before it belongs to the list, so setting its flags or check state
        // raises no itemChanged signal.
        l_->PrepareItem(it);
        l_->insertItem(i, it);
    }
    // takeItem hands the item over to the caller, so it has to be deleted here.
    void Delete(int i) override { delete l_->takeItem(checked(i)); }
    void Clear() override { l_->clear(); }

private:
    int checked(int i) const
    {
        if (i < 0 || i >= l_->count()) throw EListError("列表索引越界 (" + std::to_string(i) + ")");
        return i;
    }
    QListWidgetItem* item(int i) const { return l_->item(checked(i)); }
    TListBox* l_;
};

// Lines of a plain or rich text widget, read and written as a whole.
template <class W>
class TextLines : public TStrings {
public:
    // No lines are stored. Each access splits the widget's whole text again, so a loop over all
    // lines of a long text costs time with the square of its length.
    explicit TextLines(W* w) : w_(w) {}
    int Count() const override { return int(lines().size()); }
    std::string Get(int i) const override { return lines().at(size_t(check(i))); }
    void Put(int i, const std::string& s) override
    {
        auto v = lines();
        v.at(size_t(check(i))) = s;
        set(v);
    }
    // The object number is dropped: a line of text has nowhere to keep one.
    void InsertObject(int i, const std::string& s, std::intptr_t) override
    {
        auto v = lines();
        if (i < 0 || i > int(v.size())) throw EListError("列表索引越界 (" + std::to_string(i) + ")");
        // Adding at the end writes into the document directly and does not go through set(). The
        // lines already there keep their colours and fonts, and the whole text is not rebuilt for
        // each added line.
        if (i == int(v.size())) {
            if constexpr (std::is_same_v<W, QPlainTextEdit>) {
                w_->appendPlainText(Q(s));
            } else {
                QTextCursor c(w_->document());
                c.movePosition(QTextCursor::End);
                // An empty document already has one empty block. Starting another would leave a
                // blank line above the first text.
                if (!w_->document()->isEmpty()) c.insertBlock();
                c.insertText(Q(s));
            }
            return;
        }
        v.insert(v.begin() + i, s);
        set(v);
    }
    void Delete(int i) override
    {
        auto v = lines();
        v.erase(v.begin() + check(i));
        set(v);
    }
    void Clear() override { w_->clear(); }

private:
    int check(int i) const
    {
        if (i < 0 || i >= Count()) throw EListError("列表索引越界 (" + std::to_string(i) + ")");
        return i;
    }
    std::vector<std::string> lines() const
    {
        std::vector<std::string> v;
        QString t = w_->toPlainText();
        // Splitting an empty string would give one empty line, but an empty widget must count 0
        // lines. A text ending in a line feed does count the empty line after it: "a\n" has two.
        if (t.isEmpty()) return v;
        for (const QString& l : t.split(QLatin1Char('\n'))) v.push_back(S(l));
        return v;
    }
    void set(const std::vector<std::string>& v)
    {
        QStringList l;
        for (auto& s : v) l << Q(s);
        // Replacing the whole text drops the formatting of rich text and the undo history, and
        // raises textChanged.
        w_->setPlainText(l.join(QLatin1Char('\n')));
    }
    W* w_;
};

// Keeps the texts and object numbers itself and calls changed_ after each change the owner has to
// show. PutObject does not call it, since an object number is not visible.
class VectorStrings : public TStrings {
public:
    explicit VectorStrings(std::function<void()> changed) : changed_(std::move(changed)) {}
    int Count() const override { return int(v_.size()); }
    std::string Get(int i) const override { return v_.at(size_t(check(i))).first; }
    void Put(int i, const std::string& s) override { v_.at(size_t(check(i))).first = s; changed_(); }
    std::intptr_t GetObject(int i) const override { return v_.at(size_t(check(i))).second; }
    void PutObject(int i, std::intptr_t o) override { v_.at(size_t(check(i))).second = o; }
    void InsertObject(int i, const std::string& s, std::intptr_t o) override
    {
        // An index equal to the count is allowed here and appends, whereas check() refuses it for
        // the other methods.
        if (i < 0 || i > int(v_.size())) throw EListError("列表索引越界 (" + std::to_string(i) + ")");
        v_.insert(v_.begin() + i, {s, o});
        // The callback comes after the insertion because it reads the list back through Count and
        // Get.
        changed_();
    }
    void Delete(int i) override { v_.erase(v_.begin() + check(i)); changed_(); }
    void Clear() override { v_.clear(); changed_(); }

private:
    int check(int i) const
    {
        if (i < 0 || i >= int(v_.size())) throw EListError("列表索引越界 (" + std::to_string(i) + ")");
        return i;
    }
    std::vector<std::pair<std::string, std::intptr_t>> v_;
    std::function<void()> changed_;
};

Qt::Alignment qtAlign(TAlignment a)
{
    return a == taCenter ? Qt::AlignHCenter : a == taRightJustify ? Qt::AlignRight : Qt::AlignLeft;
}

QIcon iconOf(const TBitmap* b)
{
    // A null icon takes the picture off the button, so emptying the glyph bitmap clears it.
    if (!b || b->Empty()) return QIcon();
    return QIcon(QPixmap::fromImage(b->Image()));
}
} // namespace

// ---- TLabel ----------------------------------------------------------------
TLabel::TLabel(TComponent* AOwner) : TControlT<QLabel>(AOwner)
{
    mouseClicks_ = true;
    setTextFormat(Qt::PlainText);
    applyAlignment();
}

std::string TLabel::GetCaption() const { return caption_; }
void TLabel::SetCaption(const std::string& v)
{
    caption_ = v;
    showCaption();
}

// A caption's "&" marks the accelerator ("&&" is an ampersand): with a
// focus control Qt underlines it and moves the focus on Alt+key; without
// one the letter is underlined here. Either way no "&" shows.
void TLabel::showCaption()
{
    const QString text = QLines(caption_);
    // With a focus control the "&" is left in the text for Qt, which handles it through the buddy
    // set in SetFocusControl. A text without "&" needs no markup either.
    if (focusControl_ || !text.contains(QLatin1Char('&'))) {
        setTextFormat(Qt::PlainText);
        setText(text);
    } else {
        QString html;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            if (c == QLatin1Char('&') && i + 1 < text.size()) {
                // The character after "&" is consumed together with it: "&Save" becomes an
                // underlined S followed by "ave", and "&&" gives one ampersand.
                const QChar next = text.at(++i);
                if (next == QLatin1Char('&'))
                    html += QStringLiteral("&amp;");
                else
                    html += QStringLiteral("<u>") + QString(next).toHtmlEscaped() + QStringLiteral("</u>");
            } else if (c == QLatin1Char('\n')) {
                html += QStringLiteral("<br>");
            } else {
                // The text is shown as rich text, so characters such as "<" must be escaped or
                // they would be read as tags.
                html += QString(c).toHtmlEscaped();
            }
        }
        setTextFormat(Qt::RichText);
        setText(html);
    }
    // A wrapping label keeps the width it was given; fitting it to its text would change that
    // width.
    if (autoSize_ && !wordWrap()) adjustSize();
}
void TLabel::SetAlignment(const TAlignment& v) { alignment_ = v; applyAlignment(); }
void TLabel::SetLayout(const TTextLayout& v) { layout_ = v; applyAlignment(); }
void TLabel::SetAutoSize(const bool& v)
{
    autoSize_ = v;
    if (v) adjustSize();
}
void TLabel::SetFocusControl(TControl* const& c)
{
    focusControl_ = c;
    setBuddy(c ? c->Widget() : nullptr);
    // Whether a focus control is set decides how "&" is shown, so the caption has to be built
    // again.
    showCaption();
}
void TLabel::applyAlignment()
{
    Qt::Alignment v = layout_ == tlCenter ? Qt::AlignVCenter : layout_ == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
    setAlignment(qtAlign(alignment_) | v);
}

// ---- TEdit -----------------------------------------------------------------
TEdit::TEdit(TComponent* AOwner) : TControlT<QLineEdit>(AOwner)
{
    resize(121, 21);
    // Qt sends textChanged for changes made by the program too, so SetText raises OnChange
    // whenever the text really changes.
    QObject::connect(this, &QLineEdit::textChanged, this, [this] { Fire(OnChange, this); });
}

std::string TEdit::GetText() const { return S(text()); }
void TEdit::SetText(const std::string& v)
{
    setText(Q(v));
    // A read-only edit shows a text longer than itself from its beginning
    // (the line edit would leave the caret, and the view, at its end).
    if (isReadOnly()) setCursorPosition(0);
}

void TEdit::SetMaxLength(const int& v)
{
    maxLength_ = std::max(0, v);
    // The line edit does not free a validator it is given. The old one is detached and then
    // deleted; otherwise each call would leave one more child object behind.
    if (auto* old = validator()) {
        setValidator(nullptr);
        delete old;
    }
    if (maxLength_ > 0) setValidator(new GbkLengthValidator(this, maxLength_));
}

void TEdit::SetPasswordChar(const char& c)
{
    passwordChar_ = c;
    // Only zero or not zero matters for the display: the mask character shown is Qt's own, not the
    // one stored.
    setEchoMode(c ? QLineEdit::Password : QLineEdit::Normal);
}

// Without a selection the caret position is the start, so SelStart stays meaningful in both cases.
int TEdit::GetSelStart() const { return hasSelectedText() ? selectionStart() : cursorPosition(); }
void TEdit::SetSelStart(const int& v) { setCursorPosition(v); }
// Counted in QString characters, while MaxLength counts GBK bytes: two selected Chinese characters
// are 2 here and 4 there.
int TEdit::GetSelLength() const { return int(selectedText().size()); }
// The selection begins at the current SelStart, so callers set SelStart first and SelLength after
// it.
void TEdit::SetSelLength(const int& v) { setSelection(GetSelStart(), v); }
std::string TEdit::GetSelText() const { return S(selectedText()); }
// Replaces the selected text, or inserts at the caret when nothing is selected; a result the
// validator refuses is not taken over.
void TEdit::SetSelText(const std::string& v) { insert(Q(v)); }

// ---- TMemo -----------------------------------------------------------------
TMemo::TMemo(TComponent* AOwner) : TControlT<QPlainTextEdit>(AOwner), Lines(new TextLines<QPlainTextEdit>(this))
{
    resize(185, 89);
    setTabChangesFocus(true);
    QObject::connect(this, &QPlainTextEdit::textChanged, this, [this] {
        // The setPlainText below raises textChanged again from inside this handler. The flag makes
        // that inner call return, so one edit gives one OnChange, sent after the text has been
        // cut.
        if (trimming_) return;
        // Qt's plain text edit has no length limit of its own, so the text is cut after the fact.
        // The limit covers the whole text, line breaks included.
        if (maxLength_ > 0 && GbkLength(toPlainText()) > maxLength_) {
            trimming_ = true;
            setPlainText(GbkLeft(toPlainText(), maxLength_));
            // Setting the text puts the caret at the start; it is moved to the end so that typing
            // can go on there.
            moveCursor(QTextCursor::End);
            trimming_ = false;
        }
        Fire(OnChange, this);
    });
}
TMemo::~TMemo() { delete Lines; }
std::string TMemo::GetText() const { return S(toPlainText()); }
void TMemo::SetText(const std::string& v) { setPlainText(Q(v)); }
void TMemo::SetScrollBars(const TScrollStyle& v)
{
    scrollBars_ = v;
    // Styles that do not ask for a bar still let it appear when the text needs it; no style
    // switches a bar off.
    setHorizontalScrollBarPolicy(v == ssHorizontal || v == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(v == ssVertical || v == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

// ---- TRichEdit ---------------------------------------------------------------
TRichEdit::TRichEdit(TComponent* AOwner) : TControlT<QTextEdit>(AOwner), Lines(new TextLines<QTextEdit>(this))
{
    resize(185, 89);
    QObject::connect(this, &QTextEdit::textChanged, this, [this] { Fire(OnChange, this); });
}
TRichEdit::~TRichEdit() { delete Lines; }
std::string TRichEdit::GetText() const { return S(toPlainText()); }
void TRichEdit::SetText(const std::string& v) { setPlainText(Q(v)); }
void TRichEdit::AddLine(const std::string& text, TColor color, bool bold)
{
    QTextCharFormat f;
    f.setForeground(karst::ui::ColorToQColor(color));
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    // This cursor is separate from the widget's own, so a selection the user has made is not
    // replaced by the added line.
    QTextCursor c(document());
    c.movePosition(QTextCursor::End);
    if (!document()->isEmpty()) c.insertBlock();
    // The format is passed with the text and applies to this line alone.
    c.insertText(Q(text), f);
}

// ---- buttons -----------------------------------------------------------------
TButton::TButton(TComponent* AOwner) : TControlT<QPushButton>(AOwner)
{
    resize(75, 25);
    // Qt would otherwise let a push button in a dialog take over the Enter key when it gets the
    // focus.
    setAutoDefault(false);
    // Mouse, keyboard and program all go through Click, so the modal result is handled the same
    // way for each.
    QObject::connect(this, &QPushButton::clicked, this, [this] { Click(); });
}
std::string TButton::GetCaption() const { return S(text()); }
void TButton::SetCaption(const std::string& v) { setText(Q(v)); }

void TButton::Click()
{
    if (ModalResult != mrNone) {
        // The form's result is set before OnClick runs, so a handler can still change it, for
        // example back to mrNone.
        if (TForm* f = ParentForm()) f->ModalResult = ModalResult;
    }
    Fire(OnClick, this);
}

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), Glyph(new TBitmap)
{
    Glyph->OnChange = [this] { GlyphChanged(); };
}
TBitBtn::~TBitBtn()
{
    // The hook is removed first so that nothing the bitmap does while it is destroyed can call
    // into a button that is itself being destroyed.
    Glyph->OnChange = nullptr;
    delete Glyph;
}
void TBitBtn::GlyphChanged() { setIcon(iconOf(Glyph)); }

void TBitBtn::SetKind(const TBitBtnKind& k)
{
    kind_ = k;
    struct KindInfo { const char* caption; int result; bool def, cancel; };
    // The rows are picked by the numeric value of the kind, so their order must match TBitBtnKind.
    // A new kind needs a row at the same place.
    static const KindInfo info[] = {
        {"", mrNone, false, false},     {"确定", mrOk, true, false},  {"取消", mrCancel, false, true},
        {"帮助", mrNone, false, false}, {"是(&Y)", mrYes, true, false}, {"否(&N)", mrNo, false, true},
        {"关闭", mrNone, false, false}, {"中止", mrAbort, false, false}, {"重试", mrRetry, false, false},
        {"忽略", mrIgnore, false, false}, {"全部", mrAll, false, false}};
    const KindInfo& i = info[k];
    // A custom button keeps the caption, result and keys it already has; only the kind is noted.
    if (k == bkCustom) return;
    SetCaption(i.caption);
    ModalResult = i.result;
    Default = i.def;
    Cancel = i.cancel;
    if (k == bkClose) {
        // This replaces any OnClick set earlier. A handler of the program's own must be assigned
        // after the kind.
        OnClick = [this](TObject*) {
            if (TForm* f = ParentForm()) f->Close();
        };
    }
}

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControlT<QToolButton>(AOwner), Glyph(new TBitmap)
{
    resize(23, 22);
    // Clicking a tool button leaves the focus where it was, for instance in the edit being typed
    // into.
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QObject::connect(this, &QToolButton::clicked, this, [this] { Click(); });
    Glyph->OnChange = [this] { GlyphChanged(); };
}
TSpeedButton::~TSpeedButton()
{
    Glyph->OnChange = nullptr;
    delete Glyph;
}
std::string TSpeedButton::GetCaption() const { return S(text()); }
void TSpeedButton::SetCaption(const std::string& v) { setText(Q(v)); }
void TSpeedButton::GlyphChanged() { setIcon(iconOf(Glyph)); }

void TSpeedButton::SetDown(const bool& v)
{
    // A button without a group can be checked only while it is down; released, it is a plain push
    // button again. Grouped buttons stay checkable, so Qt toggles them on each click.
    setCheckable(GroupIndex > 0 || v);
    setChecked(v);
    if (v && GroupIndex > 0 && parentWidget()) {
        // A group is made of buttons with the same GroupIndex directly on the same parent; the
        // same number on another panel is a different group.
        for (auto* other : parentWidget()->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
            auto* sb = dynamic_cast<TSpeedButton*>(other);
            if (sb && sb != this && sb->GroupIndex == GroupIndex) sb->setChecked(false);
        }
    }
}

void TSpeedButton::Click()
{
    if (GroupIndex > 0) {
        // clicked() already toggled a checkable button; make the group consistent.
        bool down = isCheckable() ? isChecked() : true;
        // Clicking the button that is already down has just made Qt release it. Unless AllowAllUp
        // is set it is pressed again here, so the group keeps one button down.
        if (!down && !AllowAllUp) down = true;
        SetDown(down);
    }
    Fire(OnClick, this);
}

// ---- check boxes and radio buttons -------------------------------------------------
TCheckBox::TCheckBox(TComponent* AOwner) : TControlT<QCheckBox>(AOwner)
{
    resize(97, 17);
    // stateChanged also comes when the program changes the state, so SetState raises OnClick if
    // the state differs from the one before.
    QObject::connect(this, &QCheckBox::stateChanged, this, [this] { Fire(OnClick, this); });
}
std::string TCheckBox::GetCaption() const { return S(text()); }
void TCheckBox::SetCaption(const std::string& v) { setText(Q(v)); }
TCheckBoxState TCheckBox::GetState() const
{
    switch (checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
    }
}
void TCheckBox::SetState(const TCheckBoxState& s)
{
    // Nothing here switches the third state off again, so after being grayed once the box offers
    // it to the user's clicks as well.
    if (s == cbGrayed) setTristate(true);
    setCheckState(s == cbChecked ? Qt::Checked : s == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

TRadioButton::TRadioButton(TComponent* AOwner) : TControlT<QRadioButton>(AOwner)
{
    resize(113, 17);
    QObject::connect(this, &QRadioButton::toggled, this, [this](bool on) {
        // Choosing another button toggles two of them. Only the one switched on reports a click.
        if (on) Fire(OnClick, this);
    });
}
std::string TRadioButton::GetCaption() const { return S(text()); }
void TRadioButton::SetCaption(const std::string& v) { setText(Q(v)); }
void TRadioButton::SetChecked(const bool& v)
{
    if (v) {
        setChecked(true);
    } else {
        // An exclusive button cannot be switched off by itself.
        setAutoExclusive(false);
        setChecked(false);
        // Exclusive mode must come back, or later clicks could leave several buttons of the parent
        // on together.
        setAutoExclusive(true);
    }
}

// ---- group boxes ---------------------------------------------------------------
TGroupBox::TGroupBox(TComponent* AOwner) : TControlT<QGroupBox>(AOwner) { resize(185, 105); }
std::string TGroupBox::GetCaption() const { return S(title()); }
void TGroupBox::SetCaption(const std::string& v) { setTitle(Q(v)); }
// The area for aligned children leaves out the title's height plus 2 pixels at the top and 2
// pixels on the other sides.
QRect TGroupBox::AlignRect() const { return rect().adjusted(2, fontMetrics().height() + 2, -2, -2); }

// The item list calls Rebuild on each change of its texts, so filling it with ten items one by one
// builds the buttons ten times.
TRadioGroup::TRadioGroup(TComponent* AOwner)
    : TControlT<QGroupBox>(AOwner), Items(new VectorStrings([this] { Rebuild(); })), group_(new QButtonGroup(this))
{
    resize(185, 105);
    group_->setExclusive(true);
    QObject::connect(group_, &QButtonGroup::idToggled, this, [this](int, bool on) {
        // Rebuild sets settingIndex_ while it restores the selection, so changing the items does
        // not look like a click.
        if (on && !settingIndex_) Fire(OnClick, this);
    });
}
TRadioGroup::~TRadioGroup() { delete Items; }
std::string TRadioGroup::GetCaption() const { return S(title()); }
void TRadioGroup::SetCaption(const std::string& v) { setTitle(Q(v)); }
// Button ids are the item indexes given in Rebuild; with no button checked the group returns -1.
int TRadioGroup::GetItemIndex() const { return group_->checkedId(); }
void TRadioGroup::SetItemIndex(const int& v)
{
    settingIndex_ = false;   // the class library fires OnClick here too
    if (v < 0 || v >= int(buttons_.size())) {
        // An exclusive group refuses to have its checked button switched off, so the rule is
        // lifted while all are cleared. Switching off raises no OnClick.
        group_->setExclusive(false);
        for (auto* b : buttons_) b->setChecked(false);
        group_->setExclusive(true);
        return;
    }
    // OnClick comes from the toggle, so choosing the index that is already set raises nothing.
    buttons_[size_t(v)]->setChecked(true);
}
void TRadioGroup::SetColumns(const int& v)
{
    columns_ = std::max(1, v);
    ArrangeButtons();
}
QRadioButton* TRadioGroup::Buttons(int i) const
{
    return i >= 0 && i < int(buttons_.size()) ? buttons_[size_t(i)] : nullptr;
}
void TRadioGroup::Rebuild()
{
    // The selection is kept by index, not by text. If the list has become too short for it, no
    // button is checked.
    int keep = GetItemIndex();
    // The items may change inside a click of one of these buttons: the old
    // buttons go once that event is done.
    for (auto* b : buttons_) {
        // The old button leaves the group at once, so that its id cannot clash with the new button
        // of the same index while it waits to be deleted.
        group_->removeButton(b);
        b->hide();
        b->deleteLater();
    }
    buttons_.clear();
    for (int i = 0; i < Items->Count(); ++i) {
        auto* b = new QRadioButton(Q(Items->Get(i)), this);
        group_->addButton(b, i);
        // A child widget added to a parent that is already on screen stays hidden until it is
        // shown.
        b->show();
        buttons_.push_back(b);
    }
    if (keep >= 0 && keep < int(buttons_.size())) {
        settingIndex_ = true;
        buttons_[size_t(keep)]->setChecked(true);
        settingIndex_ = false;
    }
    ArrangeButtons();
}
void TRadioGroup::ArrangeButtons()
{
    // Without buttons the row count would be 0, and the loop's division by rows relies on it being
    // at least 1.
    if (buttons_.empty()) return;
    QRect area = rect().adjusted(8, fontMetrics().height() + 4, -4, -4);
    // Rounded up, and the columns fill from top to bottom: 5 buttons in 2 columns make (5 + 1) / 2
    // = 3 rows, so button 3 opens the second column.
    int rows = (int(buttons_.size()) + columns_ - 1) / columns_;
    int colW = area.width() / columns_;
    int rowH = std::max(1, area.height() / std::max(1, rows));
    for (size_t i = 0; i < buttons_.size(); ++i) {
        int col = int(i) / rows, row = int(i) % rows;
        buttons_[i]->setGeometry(area.left() + col * colW, area.top() + row * rowH, colW, std::min(rowH, 20));
    }
}
void TRadioGroup::resizeEvent(QResizeEvent* e)
{
    TControlT<QGroupBox>::resizeEvent(e);
    ArrangeButtons();
}

// ---- combo boxes -----------------------------------------------------------------
namespace {
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(TComboBox* box) : QStyledItemDelegate(box), box_(box) {}
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        // Without a handler the item is drawn by Qt as usual, so an owner-draw style alone does
        // not leave the list blank.
        if (!box_->OnDrawItem) {
            QStyledItemDelegate::paint(p, opt, index);
            return;
        }
        TOwnerDrawState st;
        st.Selected = opt.state & QStyle::State_Selected;
        st.Focused = opt.state & QStyle::State_HasFocus;
        QRect r = opt.rect;
        // The font is copied before its colour is set, because the copy would overwrite the
        // highlight colour.
        box_->Canvas->Font->Assign(*box_->Font);
        box_->Canvas->Brush->Color = st.Selected ? clHighlight : clWindow;
        box_->Canvas->Font->Color = st.Selected ? clHighlightText : clWindowText;
        // The painter is lent to the canvas for this one call only; it is Qt's and is not kept
        // after Detach.
        box_->Canvas->Attach(p);
        // QRect's right and bottom are the last pixel inside, so one is added for a Rect whose far
        // edges lie outside: an item 100 wide at 0 is passed as 0 to 100.
        Fire(box_->OnDrawItem, box_, index.row(), Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), st);
        box_->Canvas->Detach();
    }
    TComboBox* box_;
};
} // namespace

TComboBox::TComboBox(TComponent* AOwner)
    : TControlT<QComboBox>(AOwner), Items(new ComboStrings(this)), Canvas(new TCanvas)
{
    resize(145, 21);
    SetStyle(csDropDown);
    setInsertPolicy(QComboBox::NoInsert);
    // activated reports choices by the user, not changes by the program. Click runs first, then
    // OnSelect, and OnChange stands in when there is no OnSelect handler.
    QObject::connect(this, &QComboBox::activated, this, [this](int) {
        Click();
        if (OnSelect)
            Fire(OnSelect, this);
        else
            Fire(OnChange, this);
    });
}
TComboBox::~TComboBox()
{
    delete Items;
    delete Canvas;
}

void TComboBox::SetStyle(const TComboBoxStyle& v)
{
    style_ = v;
    bool editable = v == csDropDown || v == csSimple;
    if (editable != isEditable()) setEditable(editable);
    if (editable && lineEdit()) {
        // SetStyle may run again while the same line edit is in place. Dropping the old connection
        // keeps one keystroke from raising OnChange twice.
        QObject::disconnect(editConn_);
        // textEdited reports typing only, so text set by the program does not raise OnChange this
        // way.
        editConn_ = QObject::connect(lineEdit(), &QLineEdit::textEdited, this, [this] { Fire(OnChange, this); });
        // Making the box editable gives it a fresh line edit without a validator, so the stored
        // limit is applied again.
        SetMaxLength(maxLength_);
    }
    if (v == csOwnerDrawFixed || v == csOwnerDrawVariable) setItemDelegate(new OwnerDrawDelegate(this));
}

void TComboBox::SetItemIndex(const int& v)
{
    bool block = blockSignals(true);
    // An index outside the list clears the selection instead of raising an exception.
    setCurrentIndex(v >= 0 && v < count() ? v : -1);
    if (v < 0 && isEditable()) setEditText(QString());
    blockSignals(block);
}

std::string TComboBox::GetText() const { return S(currentText()); }

void TComboBox::SetText(const std::string& v)
{
    bool block = blockSignals(true);
    if (isEditable()) {
        int i = findText(Q(v));
        if (i >= 0) setCurrentIndex(i);
        else setCurrentIndex(-1);
        // The text is set after the index, because changing the index rewrites the edit field. A
        // text not in the list is kept with index -1.
        setEditText(Q(v));
    } else {
        // A list-only box can show nothing but its items, so an unknown text leaves it with no
        // selection.
        setCurrentIndex(findText(Q(v)));
    }
    blockSignals(block);
}

void TComboBox::SetMaxLength(const int& v)
{
    maxLength_ = std::max(0, v);
    // Without an edit field the limit is only remembered; SetStyle applies it once the box becomes
    // editable.
    if (!lineEdit()) return;
    if (auto* old = lineEdit()->validator()) {
        lineEdit()->setValidator(nullptr);
        delete old;
    }
    if (maxLength_ > 0) lineEdit()->setValidator(new GbkLengthValidator(lineEdit(), maxLength_));
}

void TComboBox::SetSorted(const bool& v)
{
    sorted_ = v;
    if (v) {
        auto all = Items->ToVector();
        std::vector<std::pair<std::string, std::intptr_t>> rows;
        // Text and object number are collected as a pair so that each number stays with its text
        // through the sort.
        for (int i = 0; i < Items->Count(); ++i) rows.emplace_back(Items->Get(i), Items->Objects(i));
        // Equal texts keep their order. InsertObject compares in the same way and relies on the
        // list being in this order.
        std::stable_sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.first < b.first; });
        clear();
        for (auto& [s, o] : rows) addItem(Q(s), qlonglong(o));
    }
}

void TComboBox::Clear()
{
    clear();
    if (isEditable()) setEditText(QString());
}

void TComboBox::SelectByUser(int i)
{
    if (i < 0 || i >= count()) return;
    setCurrentIndex(i);
    // setCurrentIndex alone does not send activated. Sending it here runs the same handlers as a
    // choice made with the mouse.
    emit activated(i);
}

// ---- list boxes ----------------------------------------------------------------
TListBox::TListBox(TComponent* AOwner) : TControlT<QListWidget>(AOwner), Items(new ListStrings(this))
{
    resize(121, 97);
    QObject::connect(this, &QListWidget::currentRowChanged, this, [this](int) {
        // Moving the current row is the click. SetItemIndex raises programmatic_ around its change
        // so that the program's own selection stays silent.
        if (!programmatic_) Click();
    });
}
TListBox::~TListBox() { delete Items; }

void TListBox::SetItemIndex(const int& v)
{
    programmatic_ = true;
    setCurrentRow(v >= 0 && v < count() ? v : -1);
    if (v < 0) clearSelection();
    programmatic_ = false;
}
void TListBox::SetMultiSelect(const bool& v)
{
    setSelectionMode(v ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}
void TListBox::SetSorted(const bool& v) { setSortingEnabled(v); if (v) sortItems(); }
// item() gives null for an index outside the list, which counts as not selected.
bool TListBox::Selected(int i) const { return item(i) && item(i)->isSelected(); }
void TListBox::SetSelected(int i, bool v)
{
    if (item(i)) item(i)->setSelected(v);
}
int TListBox::SelCount() const { return int(selectedItems().size()); }
int TListBox::TopIndex() const
{
    // Looks up the item just inside the top left corner of the view; an empty list gives 0.
    QModelIndex i = indexAt(QPoint(1, 1));
    return i.isValid() ? i.row() : 0;
}
void TListBox::ClickItem(int i)
{
    if (i < 0 || i >= count()) return;
    // Selecting the row that is already current sends no signal, so Click is called directly.
    // Either way one call gives one click.
    if (currentRow() == i)
        Click();
    else
        setCurrentRow(i);
}

TCheckListBox::TCheckListBox(TComponent* AOwner) : TListBox(AOwner)
{
    QObject::connect(this, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
        if (!settingCheck_) Fire(OnClickCheck, this);
    });
}
void TCheckListBox::PrepareItem(QListWidgetItem* item)
{
    // The flag lets the user toggle the box; the state set next makes it appear, as Qt draws none
    // for an item without one.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}
bool TCheckListBox::Checked(int i) const { return item(i) && item(i)->checkState() == Qt::Checked; }
void TCheckListBox::SetChecked(int i, bool v)
{
    if (!item(i)) return;
    // Setting the state sends itemChanged; the flag keeps OnClickCheck from firing for a change
    // made by the program.
    settingCheck_ = true;
    item(i)->setCheckState(v ? Qt::Checked : Qt::Unchecked);
    settingCheck_ = false;
}

// ---- panels and scroll boxes --------------------------------------------------------
TPanel::TPanel(TComponent* AOwner) : TControlT<QFrame>(AOwner)
{
    mouseClicks_ = true;
    resize(185, 41);
    SetColor(clBtnFace);
}

QRect TPanel::AlignRect() const
{
    // Each bevel present takes BevelWidth pixels from every side: two bevels of width 1 leave
    // children an area 2 pixels in from the edge.
    int b = (bevelOuter_ != bvNone ? BevelWidth : 0) + (bevelInner_ != bvNone ? BevelWidth : 0);
    return rect().adjusted(b, b, -b, -b);
}

void TPanel::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    QPainter p(this);
    QRect r = rect();
    auto bevel = [&](TBevelCut cut) {
        if (cut == bvNone) return;
        QColor light = palette().color(QPalette::Light), dark = palette().color(QPalette::Dark);
        // A raised edge is light at the top and left and dark at the bottom and right; a lowered
        // one is the same with the colours exchanged.
        if (cut == bvLowered) std::swap(light, dark);
        for (int i = 0; i < BevelWidth; ++i) {
            p.setPen(light);
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.setPen(dark);
            p.drawLine(r.bottomLeft(), r.bottomRight());
            p.drawLine(r.topRight(), r.bottomRight());
            // The rectangle shrinks with each ring. The inner bevel is thus drawn inside the outer
            // one, and the caption gets what is left.
            r.adjust(1, 1, -1, -1);
        }
    };
    bevel(bevelOuter_);
    bevel(bevelInner_);
    if (!caption_.empty()) {
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r.adjusted(2, 0, -2, 0), int(qtAlign(alignment_) | Qt::AlignVCenter), Q(caption_));
    }
}

namespace {
class ScrollInner : public QWidget {
public:
    ScrollInner(TScrollBox* box) : box_(box) {}
protected:
    void childEvent(QChildEvent* e) override
    {
        QWidget::childEvent(e);
        // The children's moves and size changes are watched because either can change how far the
        // box must scroll.
        if (e->added() && e->child()->isWidgetType()) e->child()->installEventFilter(this);
        // A child is reported while its constructor is still running, before it is a TControl or
        // has its final place. The zero timer puts the measuring off until control is back in the
        // event loop.
        if (e->removed() || e->added()) QTimer::singleShot(0, this, [this] { box_->UpdateScrollRange(); });
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Move: case QEvent::Resize: case QEvent::Show: case QEvent::Hide:
            // The range update resizes the inner widget, not the children, so it does not set off
            // this filter again.
            box_->UpdateScrollRange();
            break;
        default: break;
        }
        // The events are only observed; the child still has to receive them.
        return false;
    }
private:
    TScrollBox* box_;
};
} // namespace

TScrollBox::TScrollBox(TComponent* AOwner) : TControlT<QScrollArea>(AOwner), inner_(new ScrollInner(this))
{
    resize(185, 41);
    // UpdateScrollRange decides the inner widget's size, so the scroll area must not stretch it to
    // the view.
    setWidgetResizable(false);
    setWidget(inner_);
    inner_->show();
}

QRect TScrollBox::AlignRect() const { return QRect(QPoint(0, 0), viewport()->size()); }

void TScrollBox::Realign()
{
    UpdateScrollRange();
    AlignChildren(inner_, AlignRect());
}

void TScrollBox::UpdateScrollRange()
{
    QRect used;
    for (QObject* o : inner_->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isHidden()) continue;
        auto* c = dynamic_cast<TControl*>(w);
        // Aligned children take their size from the visible area. Counting them would keep the
        // range from shrinking with the box.
        if (c && c->GetAlign() != alNone) continue;
        used |= w->geometry();
    }
    QSize vp = viewport()->size();
    // At least as large as the view, otherwise up to the farthest child: a child at left 150 with
    // width 100 has right() 249, so 250 are needed. With no counted child the view's size is used.
    QSize need(std::max(vp.width(), used.right() + 1), std::max(vp.height(), used.bottom() + 1));
    if (inner_->size() != need) inner_->resize(need);
}

void TScrollBox::ScrollInView(TControl* c)
{
    if (c) ensureWidgetVisible(c->Widget());
}
int TScrollBox::HorzPosition() const { return horizontalScrollBar()->value(); }
int TScrollBox::VertPosition() const { return verticalScrollBar()->value(); }

// ---- spin edits, date pickers, progress bars ---------------------------------------------
TSpinEdit::TSpinEdit(TComponent* AOwner) : TControlT<QSpinBox>(AOwner)
{
    resize(121, 22);
    setRange(0, 100);
    QObject::connect(this, &QSpinBox::valueChanged, this, [this](int) { Fire(OnChange, this); });
}

// ---- up-down -------------------------------------------------------------------
TUpDown::TUpDown(TComponent* AOwner) : TControlT<QWidget>(AOwner), up_(new QToolButton(this)), down_(new QToolButton(this))
{
    resize(17, 21);
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        b->setFocusPolicy(Qt::NoFocus);
        // Holding a button down keeps stepping.
        b->setAutoRepeat(true);
        b->show();
    }
    QObject::connect(up_, &QToolButton::clicked, this, [this] { Step(btNext); });
    QObject::connect(down_, &QToolButton::clicked, this, [this] { Step(btPrev); });
    place();
}

void TUpDown::place()
{
    int h = height() / 2;
    up_->setGeometry(0, 0, width(), h);
    // The lower button takes the odd pixel: a height of 21 is split into 10 and 11.
    down_->setGeometry(0, h, width(), height() - h);
}

void TUpDown::SetPosition(const int& v)
{
    // clamp needs its bounds in order, so Min and Max are sorted in case they are set the wrong
    // way round.
    position_ = std::clamp(v, std::min(Min, Max), std::max(Min, Max));
    if (associate_) associate_->Text = std::to_string(position_);
}

void TUpDown::SetAssociate(TEdit* const& e)
{
    // The edit is not owned. Passing null just ends the link and leaves the up-down where it is.
    associate_ = e;
    if (e) {
        // Sits at the right of the edit, as the class library places it.
        TControl::SetParent(e->GetParent());
        SetBounds(e->GetLeft() + e->GetWidth(), e->GetTop(), GetWidth(), e->GetHeight());
        place();
        // Writes the current position into the edit, replacing the text it had.
        SetPosition(position_);
    }
}

void TUpDown::Step(TUDBtnType button)
{
    if (associate_) {
        // stoi throws for an empty text, one that starts with no number, or one too large for an
        // int; the step then goes on from the last known position.
        try {
            position_ = std::stoi(associate_->Text());   // the user may have typed a value
        } catch (...) {
        }
    }
    int next = position_ + (button == btNext ? Increment : -Increment);
    // With Min 0, Max 100 and Increment 1, a step up from 100 gives 0 when Wrap is set and stays
    // at 100 when it is not.
    if (next > Max) next = Wrap ? Min : Max;
    if (next < Min) next = Wrap ? Max : Min;
    // The position is stored and shown before OnClick runs, so the handler sees the new value.
    SetPosition(next);
    Fire(OnClick, this, button);
}

namespace karst::ui {
// Day 0 is 1899-12-30, Julian day 2415019, and the fraction is the part of the day gone by: noon
// on 1900-01-01 is 2.5.
double DateTimeFromQt(const QDateTime& dt)
{
    double days = double(dt.date().toJulianDay() - 2415019);
    double t = dt.time().msecsSinceStartOfDay() / 86400000.0;
    // Before day 0 the time is still counted away from zero: six in the morning on day -1 is
    // -1.25, not -0.75.
    return days >= 0 ? days + t : days - t;
}

QDateTime QtFromDateTime(double v)
{
    // The inverse of DateTimeFromQt: cutting towards zero and taking the fraction without its sign
    // turns -1.25 back into day -1 at 06:00.
    double whole = std::trunc(v);
    double frac = std::fabs(v - whole);
    QDate d = QDate::fromJulianDay(qint64(whole) + 2415019);
    int ms = int(std::lround(frac * 86400000.0));
    // Rounding a time just before midnight can reach a full day, which QTime does not accept, so
    // it stops at 23:59:59.999.
    if (ms >= 86400000) ms = 86399999;
    return QDateTime(d, QTime::fromMSecsSinceStartOfDay(ms));
}
} // namespace karst::ui

namespace {
// A part filled by its last digit (the year's fourth, a month of 2 to 9)
// moves on to the next part by itself; the separator the user types after
// it then belongs to the part already moved to and must not move on once
// more: typed whole, 2026-04-02 put the month into the day (2026-03-04).
class SeparatorAfterFilledPart : public QObject {
public:
    // The edit is the filter's parent and frees it.
    explicit SeparatorAfterFilledPart(QDateTimeEdit* edit) : QObject(edit), edit_(edit) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != edit_ || e->type() != QEvent::KeyPress) return false;
        auto* k = static_cast<QKeyEvent*>(e);
        const QString text = k->text();
        const QChar c = text.size() == 1 ? text.at(0) : QChar();
        // A date selected whole (Ctrl+A) and typed over is typed from its
        // first part: the field took the digits only into the parts after
        // the first separator, so 2027-01-15 typed over 2026-12-18 was kept
        // as 2026-01-15.
        if (c.isDigit()) {
            const auto* line = edit_->findChild<QLineEdit*>();
            if (line && line->hasSelectedText() && line->selectedText() == line->text() && edit_->sectionCount() > 1)
                edit_->setSelectedSection(edit_->sectionAt(0));
        }
        // The filter runs before the edit handles the key, so sectionBefore_ is the part the last
        // digit was typed into. After the 6 of 2026 the edit has moved on to the month, and the
        // "-" that follows is recognised as already done. After a lone 1 in the month the part is
        // unchanged, and the "-" passes through.
        const bool movedOn = lastDigit_ && edit_->currentSectionIndex() != sectionBefore_;
        lastDigit_ = c.isDigit();
        sectionBefore_ = edit_->currentSectionIndex();
        // A separator is a printable character other than a letter, digit or space, typed without
        // modifiers; the numeric keypad's own flag is let through so that its minus counts too.
        const bool separator = c.isPrint() && !c.isLetterOrNumber() && !c.isSpace() && !(k->modifiers() & ~Qt::KeypadModifier);
        if (separator && movedOn) {
            k->accept();
            // Returning true keeps the key from the edit, which would otherwise move one part
            // further.
            return true;
        }
        return false;
    }

private:
    QDateTimeEdit* edit_;
    bool lastDigit_ = false;
    int sectionBefore_ = -1;
};
} // namespace

TDateTimePicker::TDateTimePicker(TComponent* AOwner) : TControlT<QDateTimeEdit>(AOwner)
{
    installEventFilter(new SeparatorAfterFilledPart(this));
    resize(186, 21);
    // The calendar speaks the program's language whatever the machine's
    // locale (its pop-up inherits this).
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    SetKind(dtkDate);
    programmatic_ = true;
    setDateTime(QDateTime(QDate::currentDate(), QTime::currentTime()));
    programmatic_ = false;
    QObject::connect(this, &QDateTimeEdit::dateTimeChanged, this, [this] {
        if (!programmatic_) Fire(OnChange, this);
    });
}

// Whole days on the same scale as DateTimeFromQt, without the time.
double TDateTimePicker::GetDate() const { return double(date().toJulianDay() - 2415019); }
void TDateTimePicker::SetDate(const double& v)
{
    // OnChange is meant for changes by the user. The flag silences the dateTimeChanged signal that
    // this call sets off, as in the other setters.
    programmatic_ = true;
    setDate(karst::ui::QtFromDateTime(v).date());
    programmatic_ = false;
}
// A fraction of a day: 06:00 gives 0.25.
double TDateTimePicker::GetTime() const { return time().msecsSinceStartOfDay() / 86400000.0; }
void TDateTimePicker::SetTime(const double& v)
{
    programmatic_ = true;
    setTime(karst::ui::QtFromDateTime(v).time());
    programmatic_ = false;
}
double TDateTimePicker::GetDateTime() const { return karst::ui::DateTimeFromQt(dateTime()); }
void TDateTimePicker::SetDateTime(const double& v)
{
    programmatic_ = true;
    setDateTime(karst::ui::QtFromDateTime(v));
    programmatic_ = false;
}
void TDateTimePicker::SetKind(const TDateTimeKind& k)
{
    kind_ = k;
    setCalendarPopup(k == dtkDate);
    // The display format depends on the kind, so it is set again with the date format chosen
    // earlier.
    SetDateFormat(dateFormat_);
}
void TDateTimePicker::SetDateFormat(const TDTDateFormat& f)
{
    // In time mode the choice is only remembered; it shows once the kind is set back to a date.
    dateFormat_ = f;
    if (kind_ == dtkTime)
        setDisplayFormat(QStringLiteral("HH:mm:ss"));
    else
        setDisplayFormat(f == dfLong ? QString::fromUtf8("yyyy'年'M'月'd'日'") : QStringLiteral("yyyy-MM-dd"));
}
double TDateTimePicker::GetMinDate() const { return double(minimumDate().toJulianDay() - 2415019); }
// The limits are whole days; a time in the value is dropped.
void TDateTimePicker::SetMinDate(const double& v) { setMinimumDate(karst::ui::QtFromDateTime(v).date()); }
double TDateTimePicker::GetMaxDate() const { return double(maximumDate().toJulianDay() - 2415019); }
void TDateTimePicker::SetMaxDate(const double& v) { setMaximumDate(karst::ui::QtFromDateTime(v).date()); }
std::string TDateTimePicker::DateText() const { return S(date().toString(QStringLiteral("yyyy-MM-dd"))); }


TProgressBar::TProgressBar(TComponent* AOwner) : TControlT<QProgressBar>(AOwner)
{
    resize(150, 16);
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

// ---- timers -------------------------------------------------------------------
TTimer::TTimer(TComponent* AOwner) : QTimer(ParentWidgetOf(AOwner)), TComponent(AOwner)
{
    QObject::connect(this, &QTimer::timeout, this, [this] { Fire(OnTimer, this); });
    restart();
}
void TTimer::SetInterval(const int& v)
{
    interval_ = v;
    restart();
}
void TTimer::SetEnabled(const bool& v)
{
    enabled_ = v;
    restart();
}
void TTimer::restart()
{
    // Changing the interval or enabling the timer starts the wait afresh, even if it was partly
    // over.
    stop();
    // Qt would fire a timer of 0 ms on each pass of the event loop. Here an interval of 0 or less
    // means the timer does not run.
    if (enabled_ && interval_ > 0) start(interval_);
}

// ---- splitters, shapes, images ---------------------------------------------------------
TSplitter::TSplitter(TComponent* AOwner) : TControlT<QWidget>(AOwner)
{
    resize(3, 100);
    SetAlign(alLeft);
    setCursor(Qt::SplitHCursor);
}

TControl* TSplitter::neighbour() const
{
    QWidget* p = parentWidget();
    if (!p) return nullptr;
    QRect me = geometry();
    for (QObject* o : p->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        auto* c = w ? dynamic_cast<TControl*>(w) : nullptr;
        // The control to resize must be visible and aligned to the same side as the splitter.
        if (!c || c == this || w->isHidden() || c->GetAlign() != align_) continue;
        QRect g = w->geometry();
        // The edges must touch exactly. QRect's right() is the last pixel inside, so a panel at 0
        // with width 100 has right() 99 and belongs to a splitter at 100.
        if ((align_ == alLeft && g.right() + 1 == me.left()) || (align_ == alRight && g.left() == me.right() + 1) ||
            (align_ == alTop && g.bottom() + 1 == me.top()) || (align_ == alBottom && g.top() == me.bottom() + 1))
            return c;
    }
    return nullptr;
}

void TSplitter::DragBy(int delta)
{
    TControl* n = neighbour();
    if (!n || delta == 0) return;
    switch (align_) {
    case alLeft: n->SetWidth(std::max(MinSize, n->GetWidth() + delta)); break;
    // A control on the right grows when the mouse moves left, so the distance is subtracted; the
    // bottom case works the same way. MinSize is the lower limit in all four.
    case alRight: n->SetWidth(std::max(MinSize, n->GetWidth() - delta)); break;
    case alTop: n->SetHeight(std::max(MinSize, n->GetHeight() + delta)); break;
    case alBottom: n->SetHeight(std::max(MinSize, n->GetHeight() - delta)); break;
    default: return;
    }
    // Only the neighbour's size was changed. The parent's new layout moves the splitter and the
    // remaining controls to fit.
    if (TControl* p = GetParent()) p->Realign();
    Fire(OnMoved, this);
}

void TSplitter::mousePressEvent(QMouseEvent* e)
{
    bool horiz = align_ == alLeft || align_ == alRight;
    // Screen coordinates are used because the splitter moves under the mouse during the drag,
    // which would shift positions measured from the splitter itself.
    dragStart_ = horiz ? int(e->globalPosition().x()) : int(e->globalPosition().y());
    TControlT<QWidget>::mousePressEvent(e);
}

void TSplitter::mouseMoveEvent(QMouseEvent* e)
{
    if (e->buttons() & Qt::LeftButton) {
        bool horiz = align_ == alLeft || align_ == alRight;
        int now = horiz ? int(e->globalPosition().x()) : int(e->globalPosition().y());
        DragBy(now - dragStart_);
        // Each move passes on just the distance since the one before, so the start point follows
        // the mouse.
        dragStart_ = now;
    }
    TControlT<QWidget>::mouseMoveEvent(e);
}

TShape::TShape(TComponent* AOwner) : TControlT<QWidget>(AOwner), Pen(new TPen), Brush(new TBrush), canvas_(new TCanvas)
{
    mouseClicks_ = true;
    resize(65, 65);
}
TShape::~TShape()
{
    delete Pen;
    delete Brush;
    delete canvas_;
}
void TShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    canvas_->Attach(&p);
    // The shape's own pen and brush are copied in at each paint, so whatever they hold at that
    // time is drawn.
    canvas_->Pen->Assign(*Pen);
    canvas_->Brush->Assign(*Brush);
    int w = width(), h = height();
    // The square forms use the shorter side for both directions and stay at the top left corner.
    if (Shape == stSquare || Shape == stRoundSquare || Shape == stCircle) w = h = std::min(w, h);
    // The outline is centred on its path, so the figure moves in by half the pen's width to keep a
    // thick line inside: a pen of 4 moves it in by 2.
    int pw = Pen->Width / 2;
    switch (Shape) {
    case stRectangle: case stSquare: canvas_->Rectangle(pw, pw, w - pw, h - pw); break;
    case stRoundRect: case stRoundSquare:
        canvas_->RoundRect(pw, pw, w - pw, h - pw, std::min(w, h) / 4, std::min(w, h) / 4);
        break;
    case stEllipse: case stCircle: canvas_->Ellipse(pw, pw, w - pw, h - pw); break;
    }
    canvas_->Detach();
}

TImage::TImage(TComponent* AOwner) : TControlT<QWidget>(AOwner), Picture(new TPicture)
{
    mouseClicks_ = true;
    resize(105, 105);
    Picture->OnChange = [this] {
        // An emptied picture leaves the control's size alone; otherwise it would shrink to
        // nothing.
        if (AutoSize && !Picture->Empty()) resize(Picture->Width(), Picture->Height());
        update();
    };
}
TImage::~TImage()
{
    Picture->OnChange = nullptr;
    delete Picture;
}

TCanvas* TImage::Canvas()
{
    TBitmap* b = Picture->Bitmap();
    // An empty picture first gets a bitmap of the control's size, at least 1 x 1, so there is
    // something to draw on.
    if (b->Empty()) b->SetSize(std::max(1, width()), std::max(1, height()));
    // The repaint is only queued here, so what the caller draws right after this call is already
    // included in it.
    update();
    return b->Canvas;
}

void TImage::paintEvent(QPaintEvent*)
{
    const QImage& img = Picture->Graphic()->Image();
    if (img.isNull()) return;
    QPainter p(this);
    QRect target(0, 0, img.width(), img.height());
    if (stretch_) {
        if (proportional_) {
            // The largest size with the image's proportions that fits the control: 200 x 100 in
            // 105 x 105 becomes 105 x 52.
            QSize s = img.size().scaled(size(), Qt::KeepAspectRatio);
            target = QRect(QPoint(0, 0), s);
        } else {
            target = rect();
        }
    }
    // An image larger than the control stands out equally on opposite sides, so its middle part is
    // the one shown.
    if (center_) target.moveCenter(rect().center());
    p.drawImage(target, img);
}
