// The condition set and the display list.
#include "ParamsList.h"

#include <algorithm>

// Keeps query conditions in the order they were added, each filed under a key text, and a display
// list that pairs texts with codes by index. The getters and setters by kind go through FindTerm,
// so an absent kind reads as empty or default and writing to it does nothing. New conditions,
// copies included, enter through AddItem, where the first of a key wins.
void ToneTerm::SetKind(int kind)
{
    // Only the low byte is kept, so 258 becomes 2.
    Kind = std::uint8_t(kind);
    Key = Kind;
}

// Kinds are one byte: the lookup key is the decimal text of the kind so
// reduced, the way the set has always been keyed.
std::string TParamsList::keyOf(int kind) { return std::to_string(std::uint8_t(kind)); }

int TParamsList::indexOf(int kind) const
{
    const std::string key = keyOf(kind);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Key == key) return int(i);
    return -1;
}

void TParamsList::AddTerm(int kind, const std::string& caption, const std::string& text,
                          const std::string& value, bool visible)
{
    auto term = std::make_unique<ToneTerm>();
    term->SetKind(kind);
    term->Caption = caption;
    term->Text = text;
    term->Value = value;
    term->Visible = visible;
    // A refused term stays with the local pointer and is freed on return.
    AddItem(term);   // a kind already present keeps its first condition
}

// Takes ownership only when it returns true, leaving the caller's pointer null; after a refusal
// the caller still holds the term.
bool TParamsList::AddItem(std::unique_ptr<ToneTerm>& term)
{
    if (!term) return false;
    // Filed by Key, not Kind, and as a copy: changing the term's Key later does not refile it.
    std::string key = std::to_string(term->Key);
    for (const Entry& e : entries_)
        if (e.Key == key) return false;
    entries_.push_back({std::move(key), std::move(term)});
    return true;
}

// The list keeps ownership. The pointer survives later additions, since entries hold terms by
// pointer, but not the removal of its condition.
ToneTerm* TParamsList::FindTerm(int kind) const
{
    int i = indexOf(kind);
    return i < 0 ? nullptr : entries_[std::size_t(i)].Term.get();
}

std::string TParamsList::GetParamCaption(int kind) const
{
    auto* t = FindTerm(kind);
    return t ? t->Caption : std::string();
}

void TParamsList::SetParamCaption(int kind, const std::string& text)
{
    if (auto* t = FindTerm(kind)) t->Caption = text;
}

std::string TParamsList::GetParamText(int kind) const
{
    auto* t = FindTerm(kind);
    return t ? t->Text : std::string();
}

void TParamsList::SetParamText(int kind, const std::string& text)
{
    if (auto* t = FindTerm(kind)) t->Text = text;
}

std::string TParamsList::GetParamValue(int kind) const
{
    auto* t = FindTerm(kind);
    return t ? t->Value : std::string();
}

void TParamsList::SetParamValue(int kind, const std::string& text)
{
    if (auto* t = FindTerm(kind)) t->Value = text;
}

void TParamsList::SetEditKind(int kind, int editKind)
{
    if (auto* t = FindTerm(kind)) t->EditKind = std::uint8_t(editKind);
}

TBaseSelectOptions TParamsList::GetSelectOptions(int kind) const
{
    auto* t = FindTerm(kind);
    return t ? t->SelectOptions : TBaseSelectOptions();
}

void TParamsList::SetSelectOptions(int kind, TBaseSelectOptions options)
{
    if (auto* t = FindTerm(kind)) t->SelectOptions = options;
}

void TParamsList::SetCheckSpace(int kind, bool flag)
{
    if (auto* t = FindTerm(kind)) t->CheckSpace = flag;
}

void TParamsList::SetParamVisible(int kind, bool flag)
{
    if (auto* t = FindTerm(kind)) t->Visible = flag;
}

void TParamsList::SetSubjectType(int kind, TSubjectType type)
{
    if (auto* t = FindTerm(kind)) t->SubjectType = type;
}

void TParamsList::Remove(int kind)
{
    int i = indexOf(kind);
    // Later conditions move down one index, which matters to a loop over TermAt.
    if (i >= 0) entries_.erase(entries_.begin() + i);
}

ToneTerm* TParamsList::TermAt(int index) const
{
    if (index < 0 || index >= Count()) return nullptr;
    return entries_[std::size_t(index)].Term.get();
}

void TParamsList::Assign(const TParamsList& source)
{
    // Without this test, Clear would empty the source before it is copied.
    if (&source == this) return;
    Clear();
    for (const Entry& e : source.entries_) {
        auto t = std::make_unique<ToneTerm>();
        const ToneTerm& s = *e.Term;
        t->Caption = s.Caption;
        t->Text = s.Text;
        t->SetKind(s.Kind);
        // Must follow SetKind, which overwrites Key with the kind; AddItem then files the copy
        // under this Key.
        t->Key = s.Key;
        t->Value = s.Value;
        t->EditKind = s.EditKind;
        t->SelectOptions = s.SelectOptions;
        t->CheckSpace = s.CheckSpace;
        t->Advanced = s.Advanced;
        t->Visible = s.Visible;
        t->ExtraText = s.ExtraText;
        t->SubjectType = s.SubjectType;
        AddItem(t);
    }
}

// ---- TDispList --------------------------------------------------------------

TDispList::TDispList(int capacity) : capacity_(std::max(capacity, 0)), codes_(std::size_t(capacity_)) {}

void TDispList::AddItem(const std::string& text, const std::string& code)
{
    int index = int(texts_.size());
    texts_.push_back(text);
    // The text is kept even when its code has no slot: with capacity 2, the third text gets index
    // 2 and its code is dropped.
    if (index < capacity_ && index < MaxCodes) codes_[std::size_t(index)] = code;
}

std::string TDispList::GetCode(int index) const
{
    if (index < 0 || index >= capacity_ || index >= MaxCodes) return {};
    return codes_[std::size_t(index)];
}

// The first match wins when codes repeat.
int TDispList::IndexOfCode(const std::string& code) const
{
    for (int i = 0; i < capacity_; ++i)
        if (codes_[std::size_t(i)] == code) return i;
    return -1;
}

void TDispList::Clear()
{
    texts_.clear();
    // Blanks the slots but keeps their number, because AddItem writes by index and never grows the
    // vector.
    std::fill(codes_.begin(), codes_.end(), std::string());
}

std::string TDispList::Text(int index) const
{
    if (index < 0 || index >= Count()) return {};
    return texts_[std::size_t(index)];
}
