// TStringList: an ordered list of texts with an optional object tag per
// line, name=value access, sorting and the class library's comma text.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

enum class TDuplicates { dupIgnore, dupAccept, dupError };

class TStringList {
public:
    TStringList() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const std::string& operator[](int i) const;
    const std::string& Strings(int i) const { return (*this)[i]; }
    void SetString(int i, std::string s);
    std::intptr_t Objects(int i) const;
    void SetObject(int i, std::intptr_t obj);

    // Add returns the index where the text went (its sorted place when
    // Sorted); with dupIgnore a duplicate is not added and the existing index
    // is returned; with dupError it raises EListError.
    int Add(std::string s);
    int AddObject(std::string s, std::intptr_t obj);
    void Insert(int index, std::string s);   // EListError when Sorted
    void Delete(int index);
    void Clear();
    void Exchange(int a, int b);
    void Move(int from, int to);
    int IndexOf(std::string_view s) const;
    int IndexOfName(std::string_view name) const;
    int IndexOfObject(std::intptr_t obj) const;
    // Binary search in a sorted list; false with the insert position.
    bool Find(std::string_view s, int& index) const;

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool cs);
    TDuplicates Duplicates() const { return duplicates_; }
    void SetDuplicates(TDuplicates d) { duplicates_ = d; }
    void Sort();
    using CompareFn = int (*)(const TStringList& list, int a, int b);
    void CustomSort(CompareFn cmp);

    // name=value lines: the name is the text before the first '='.
    std::string Names(int i) const;
    std::string ValueFromIndex(int i) const;
    std::string Values(std::string_view name) const;            // "" when missing
    void SetValue(std::string_view name, std::string_view value); // "" deletes the line

    // Every line followed by "\n"; SetText splits at "\r\n", "\n" or "\r".
    std::string Text() const;
    void SetText(std::string_view text);
    // Items separated by commas; an item with a blank, comma or quote is
    // double-quoted with inner quotes doubled. SetCommaText also splits at
    // blanks outside quotes, as the library does.
    std::string CommaText() const;
    void SetCommaText(std::string_view text);
    char Delimiter = ',';
    char QuoteChar = '"';
    std::string DelimitedText() const;
    void SetDelimitedText(std::string_view text);

    // Files: lines in GBK on disk when gbkFile, else UTF-8.
    void LoadFromFile(const std::filesystem::path& path, bool gbkFile = true);
    void SaveToFile(const std::filesystem::path& path, bool gbkFile = true) const;

    const std::vector<std::string>& lines() const { return items_; }

private:
    std::vector<std::string> items_;
    std::vector<std::intptr_t> objects_;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    TDuplicates duplicates_ = TDuplicates::dupIgnore;
    int compare(std::string_view a, std::string_view b) const;
    void checkIndex(int i) const;
};
