// Query conditions: ToneTerm is one condition (what the operator sees, what
// the query uses, and how the condition box edits it), TParamsList the set
// of a form's conditions with at most one per parameter kind, and TDispList
// the texts of a drop-down list paired with the codes they stand for.
// Plain data of the user-interface thread; nothing here talks to the server.
#pragma once
#include "KarstTypes.h"

#include <memory>
#include <string>
#include <vector>

class ToneTerm {
public:
    ToneTerm() = default;
    // Sets Kind and Key together; nothing else changes them.
    void SetKind(int kind);

    std::string Caption;
    std::string Text;
    std::string Value;
    std::uint8_t Kind = 0;
    // The condition box's editor: 0 radio button, 1 check box, 2 picker edit,
    // 6 date, 8 plain edit, 9 bill-type list; any other value builds none.
    std::uint8_t EditKind = 0;
    std::int32_t Key = 0;
    TBaseSelectOptions SelectOptions;
    bool CheckSpace = false;
    std::uint8_t Advanced = 0;
    bool Visible = true;
    std::string ExtraText;
    TSubjectType SubjectType = stAll;
};

class TParamsList {
public:
    TParamsList() = default;
    TParamsList(const TParamsList&) = delete;
    TParamsList& operator=(const TParamsList&) = delete;

    // A new condition of the kind with these fields; ignored when the kind
    // is present already (the first condition of a kind wins).
    void AddTerm(int kind, const std::string& caption, const std::string& text, const std::string& value,
                 bool visible = true);
    // Takes ownership and returns true; when the kind is present the set is
    // unchanged, false is returned and the condition stays the caller's.
    bool AddItem(std::unique_ptr<ToneTerm>& term);

    std::string GetParamCaption(int kind) const;
    void SetParamCaption(int kind, const std::string& text);
    std::string GetParamText(int kind) const;
    void SetParamText(int kind, const std::string& text);
    std::string GetParamValue(int kind) const;
    void SetParamValue(int kind, const std::string& text);
    void SetEditKind(int kind, int editKind);
    TBaseSelectOptions GetSelectOptions(int kind) const;
    void SetSelectOptions(int kind, TBaseSelectOptions options);
    void SetCheckSpace(int kind, bool flag);
    void SetParamVisible(int kind, bool flag);
    void SetSubjectType(int kind, TSubjectType type);

    // The condition itself (changes through it change the set), or nullptr.
    ToneTerm* FindTerm(int kind) const;
    void Remove(int kind);
    int Count() const { return int(entries_.size()); }
    // In insertion order; nullptr outside 0..Count-1.
    ToneTerm* TermAt(int index) const;
    // Removes every condition; Title stays.
    void Clear() { entries_.clear(); }
    // Deep copy of the source's conditions, in its order; Title untouched.
    void Assign(const TParamsList& source);

    // Shown as the condition box's caption when not empty.
    std::string Title;

private:
    struct Entry {
        std::string Key;
        std::unique_ptr<ToneTerm> Term;
    };
    static std::string keyOf(int kind);
    int indexOf(int kind) const;
    std::vector<Entry> entries_;
};

// Display texts with a code each. Codes are kept for items whose index is
// below both the capacity and 300.
class TDispList {
public:
    explicit TDispList(int capacity);
    static constexpr int MaxCodes = 300;

    void AddItem(const std::string& text, const std::string& code);
    // Empty when no code is stored at the index.
    std::string GetCode(int index) const;
    // The lowest slot below the capacity whose code equals `code` exactly
    // (a slot never filled holds an empty code), or -1.
    int IndexOfCode(const std::string& code) const;
    void Clear();

    int Count() const { return int(texts_.size()); }
    std::string Text(int index) const;
    const std::vector<std::string>& Texts() const { return texts_; }
    int Capacity() const { return capacity_; }

private:
    int capacity_;
    std::vector<std::string> texts_;
    std::vector<std::string> codes_;   // capacity slots
};
