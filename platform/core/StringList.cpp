// TStringList with the class library's rules for sorting, duplicates,
// name=value lines and delimited text.
#include "StringList.h"

#include "Exceptions.h"
#include "FileIO.h"
#include "Gbk.h"

#include <algorithm>
#include <numeric>

// The one order behind Sort, Find, IndexOf and IndexOfName. collate decides first, then the
// length; bytes break a remaining tie when caseSensitive_ is set, and otherwise such lines count
// as equal.
int TStringList::compare(std::string_view a, std::string_view b) const
{
    int c = gbk::collate(a, b);
    if (c == 0 && a.size() != b.size())
        c = a.size() < b.size() ? -1 : 1;  // trailing blanks still tell lines apart
    if (c == 0 && caseSensitive_)
        c = a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
    return c;
}

void TStringList::checkIndex(int i) const
{
    if (i < 0 || i >= Count())
        throw EListError("List index out of bounds (" + std::to_string(i) + ")");
}

const std::string& TStringList::operator[](int i) const
{
    checkIndex(i);
    return items_[static_cast<size_t>(i)];
}

void TStringList::SetString(int i, std::string s)
{
    checkIndex(i);
    items_[static_cast<size_t>(i)] = std::move(s);
}

std::intptr_t TStringList::Objects(int i) const
{
    checkIndex(i);
    return objects_[static_cast<size_t>(i)];
}

void TStringList::SetObject(int i, std::intptr_t obj)
{
    checkIndex(i);
    objects_[static_cast<size_t>(i)] = obj;
}

// Binary search, so the items must already be in compare order. index is set either way: to a
// match, or to the place where s belongs. With dupAccept the search goes on to the left after a
// match and ends at the first equal line: for "b" in a, b, b, c it hits 1, looks at 0 and ends
// with index 1.
bool TStringList::Find(std::string_view s, int& index) const
{
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = compare(items_[static_cast<size_t>(mid)], s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // One match is enough here: with hi at mid - 1, this ends the loop at once.
                if (duplicates_ != TDuplicates::dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

int TStringList::Add(std::string s) { return AddObject(std::move(s), 0); }

int TStringList::AddObject(std::string s, std::intptr_t obj)
{
    int index;
    if (!sorted_) {
        index = Count();
    } else if (Find(s, index)) {
        // The line already there keeps its own object; obj is dropped.
        if (duplicates_ == TDuplicates::dupIgnore)
            return index;
        if (duplicates_ == TDuplicates::dupError)
            throw EListError("String list does not allow duplicates");
    }
    // items_ and objects_ run in parallel, so an insert, erase or swap has to be done on both at
    // the same index.
    items_.insert(items_.begin() + index, std::move(s));
    objects_.insert(objects_.begin() + index, obj);
    return index;
}

void TStringList::Insert(int index, std::string s)
{
    if (sorted_)
        throw EListError("Operation not allowed on sorted list");
    if (index < 0 || index > Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, std::move(s));
    objects_.insert(objects_.begin() + index, 0);
}

void TStringList::Delete(int index)
{
    checkIndex(index);
    items_.erase(items_.begin() + index);
    objects_.erase(objects_.begin() + index);
}

void TStringList::Clear()
{
    items_.clear();
    objects_.clear();
}

void TStringList::Exchange(int a, int b)
{
    checkIndex(a);
    checkIndex(b);
    std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
    std::swap(objects_[static_cast<size_t>(a)], objects_[static_cast<size_t>(b)]);
}

void TStringList::Move(int from, int to)
{
    checkIndex(from);
    checkIndex(to);
    if (from == to)
        return;
    std::string s = std::move(items_[static_cast<size_t>(from)]);
    std::intptr_t o = objects_[static_cast<size_t>(from)];
    items_.erase(items_.begin() + from);
    objects_.erase(objects_.begin() + from);
    // The line is already out of the list here, so to is its final index: Move(0, 2) turns a, b,
    // c, d into b, c, a, d.
    items_.insert(items_.begin() + to, std::move(s));
    objects_.insert(objects_.begin() + to, o);
}

int TStringList::IndexOf(std::string_view s) const
{
    if (sorted_) {
        int index;
        return Find(s, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (compare(items_[static_cast<size_t>(i)], s) == 0)
            return i;
    return -1;
}

int TStringList::IndexOfName(std::string_view name) const
{
    for (int i = 0; i < Count(); ++i) {
        const std::string& line = items_[static_cast<size_t>(i)];
        size_t eq = line.find('=');
        // Lines without '=' have no name and are passed over. The name is compared under the
        // list's own case rule and is not trimmed.
        if (eq != std::string::npos && compare(std::string_view(line).substr(0, eq), name) == 0)
            return i;
    }
    return -1;
}

int TStringList::IndexOfObject(std::intptr_t obj) const
{
    auto it = std::find(objects_.begin(), objects_.end(), obj);
    return it == objects_.end() ? -1 : static_cast<int>(it - objects_.begin());
}

void TStringList::SetSorted(bool sorted)
{
    // Find depends on the order, so the switch to sorted sorts what is there. Duplicates already
    // in the list stay, whatever duplicates_ says.
    if (sorted && !sorted_) {
        sorted_ = true;
        Sort();
    }
    sorted_ = sorted;
}

void TStringList::SetCaseSensitive(bool cs)
{
    caseSensitive_ = cs;
    // The flag is part of compare, so the old order may no longer hold and Find could miss lines.
    if (sorted_)
        Sort();
}

void TStringList::Sort()
{
    // Sorts indexes rather than lines, so that one permutation can be applied to both vectors and
    // each object stays with its line. The stable sort keeps equal lines in their former order.
    std::vector<size_t> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [this](size_t a, size_t b) {
        return compare(items_[a], items_[b]) < 0;
    });
    std::vector<std::string> items;
    std::vector<std::intptr_t> objects;
    items.reserve(order.size());
    objects.reserve(order.size());
    for (size_t k : order) {
        items.push_back(std::move(items_[k]));
        objects.push_back(objects_[k]);
    }
    items_ = std::move(items);
    objects_ = std::move(objects);
}

void TStringList::CustomSort(CompareFn cmp)
{
    // Sort a permutation, then apply it, so the comparer sees stable indexes.
    std::vector<int> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cmp(*this, a, b) < 0; });
    std::vector<std::string> items;
    std::vector<std::intptr_t> objects;
    for (int k : order) {
        items.push_back(items_[static_cast<size_t>(k)]);
        objects.push_back(objects_[static_cast<size_t>(k)]);
    }
    items_ = std::move(items);
    objects_ = std::move(objects);
}

std::string TStringList::Names(int i) const
{
    const std::string& line = (*this)[i];
    size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(0, eq);
}

std::string TStringList::ValueFromIndex(int i) const
{
    const std::string& line = (*this)[i];
    size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

std::string TStringList::Values(std::string_view name) const
{
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStringList::SetValue(std::string_view name, std::string_view value)
{
    int i = IndexOfName(name);
    // An empty value means removal; Values then returns empty text, just as it would for a line
    // "name=".
    if (value.empty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    std::string line = std::string(name) + "=" + std::string(value);
    if (i >= 0)
        items_[static_cast<size_t>(i)] = std::move(line);
    else
        Add(std::move(line));
}

std::string TStringList::Text() const
{
    std::string out;
    for (const auto& s : items_) {
        out += s;
        // The last line gets its line end too, and SetText makes no extra empty line of it, so two
        // lines come back as two.
        out += '\n';
    }
    return out;
}

void TStringList::SetText(std::string_view text)
{
    // text must not be a view into this list's own lines, because they are destroyed here before
    // it is read.
    Clear();
    size_t i = 0;
    while (i < text.size()) {
        size_t e = text.find_first_of("\r\n", i);
        if (e == std::string_view::npos) {
            Add(std::string(text.substr(i)));
            break;
        }
        Add(std::string(text.substr(i, e - i)));
        // CRLF counts as one line end, while a lone CR or LF is one by itself.
        if (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n')
            ++e;
        i = e + 1;
    }
}

std::string TStringList::DelimitedText() const
{
    // One empty line is written as a pair of quotes, since an empty result stands for a list
    // without lines.
    if (items_.size() == 1 && items_[0].empty())
        return std::string(2, QuoteChar);
    std::string out;
    for (size_t k = 0; k < items_.size(); ++k) {
        const std::string& s = items_[k];
        if (k)
            out += Delimiter;
        // Lines with blanks, control characters, quotes or delimiters need quotes, or
        // SetDelimitedText would not read them back as one item.
        bool quote = false;
        for (char c : s)
            if (static_cast<unsigned char>(c) <= ' ' || c == QuoteChar || c == Delimiter) {
                quote = true;
                break;
            }
        if (!quote) {
            out += s;
            continue;
        }
        out += QuoteChar;
        for (char c : s) {
            out += c;
            if (c == QuoteChar)
                out += QuoteChar;
        }
        out += QuoteChar;
    }
    return out;
}

void TStringList::SetDelimitedText(std::string_view v)
{
    Clear();
    auto blank = [](char c) { return c != 0 && static_cast<unsigned char>(c) <= ' '; };
    size_t p = 0;
    const size_t n = v.size();
    while (p < n && blank(v[p]))
        ++p;
    while (p < n) {
        std::string s;
        if (v[p] == QuoteChar) {
            ++p;
            // Inside quotes, blanks and delimiters are plain text and a doubled quote stands for
            // one. Without a closing quote the item runs to the end of v.
            while (p < n) {
                if (v[p] == QuoteChar) {
                    if (p + 1 < n && v[p + 1] == QuoteChar) {
                        s += QuoteChar;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += v[p++];
            }
        } else {
            size_t p1 = p;
            // Outside quotes a blank ends an item as a delimiter does: with a comma as Delimiter,
            // "a b,c" gives three items.
            while (p < n && static_cast<unsigned char>(v[p]) > ' ' && v[p] != Delimiter)
                ++p;
            s.assign(v.substr(p1, p - p1));
        }
        Add(std::move(s));
        while (p < n && blank(v[p]))
            ++p;
        if (p < n && v[p] == Delimiter) {
            // The loop would end before the empty item behind a final delimiter, so it is added
            // here: "a," gives "a" and "".
            if (p + 1 == n)
                Add(std::string());
            do {
                ++p;
            } while (p < n && blank(v[p]));
        }
    }
}

std::string TStringList::CommaText() const
{
    // Uses a copy because the method is const and DelimitedText takes both characters from the
    // members.
    TStringList copy;
    copy.items_ = items_;
    copy.objects_ = objects_;
    copy.Delimiter = ',';
    copy.QuoteChar = '"';
    return copy.DelimitedText();
}

void TStringList::SetCommaText(std::string_view text)
{
    const char d = Delimiter, q = QuoteChar;
    Delimiter = ',';
    QuoteChar = '"';
    SetDelimitedText(text);
    Delimiter = d;
    QuoteChar = q;
}

void TStringList::LoadFromFile(const std::filesystem::path& path, bool gbkFile)
{
    std::string bytes;
    // Thrown before SetText clears the list, so the old lines survive a failed read.
    if (!karst::ReadWholeFile(path, bytes))
        throw EFileError("Cannot open file \"" + path.string() + "\"");
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        SetText(std::string_view(bytes).substr(3));
    else
        SetText(gbkFile ? gbk::toUtf8(bytes) : gbk::sanitizeUtf8(bytes));
}

void TStringList::SaveToFile(const std::filesystem::path& path, bool gbkFile) const
{
    // Lines end in CRLF here, not in the '\n' that Text uses, and the objects are not stored.
    std::string text;
    for (const auto& s : items_) {
        text += s;
        text += "\r\n";
    }
    karst::WriteWholeFile(path, gbkFile ? gbk::fromUtf8(text) : text);
}
