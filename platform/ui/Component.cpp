// Class names, ownership in creation order and the TStrings helpers.
#include "Component.h"
#include <QtGlobal>
#include <cxxabi.h>
#include <cstdlib>
#include <map>
#include <mutex>
#include <typeindex>

namespace {
std::string demangledName(const std::type_info& ti)
{
    static std::mutex mu;
    static std::map<std::type_index, std::string> cache;
    // Held for the whole function, because lookup and insert share one map. The name is returned
    // by value, so the caller holds no reference into the map after the lock is released.
    std::lock_guard lock(mu);
    auto it = cache.find(std::type_index(ti));
    if (it != cache.end()) return it->second;
    int status = 0;
    char* d = abi::__cxa_demangle(ti.name(), nullptr, nullptr, &status);
    std::string name = (status == 0 && d) ? d : ti.name();
    // The buffer comes from malloc and must go back through free, after name has copied it. When
    // demangling fails d is null, which free accepts.
    std::free(d);
    // The class library knows no namespaces: "app::TfrmX" answers "TfrmX".
    if (name.find('<') == std::string::npos) {
        // Template names are left whole: cutting "List<app::Item>" at its last "::" would leave
        // "Item>".
        auto pos = name.rfind("::");
        if (pos != std::string::npos) name = name.substr(pos + 2);
    }
    cache.emplace(std::type_index(ti), name);
    return name;
}

bool sameNameNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return true;
}
} // namespace

std::string TObject::ClassName() const { return demangledName(typeid(*this)); }

// Registers while only the base part exists, so the owner's ComponentsChanged() sees this
// component with an empty Name and without its derived class.
TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner) AOwner->insertComponent(this);
}

TComponent::~TComponent()
{
    // Owned components are deleted by their Qt parents; they only forget us.
    for (TComponent* c : components_) c->owner_ = nullptr;
    components_.clear();
    if (owner_) owner_->removeComponent(this);
}

TComponent* TComponent::Components(int i) const
{
    if (i < 0 || i >= int(components_.size())) return nullptr;
    return components_[size_t(i)];
}

TComponent* TComponent::FindComponent(std::string_view name) const
{
    // Unnamed components have an empty Name, so an empty search would match the first of them.
    // Among duplicates the earliest created wins.
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (sameNameNoCase(c->Name, name)) return c;
    return nullptr;
}

int TComponent::ComponentIndex() const
{
    if (!owner_) return -1;
    const auto& v = owner_->components_;
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == this) return int(i);
    return -1;
}

void TComponent::insertComponent(TComponent* c)
{
    c->owner_ = this;
    components_.push_back(c);
    ComponentsChanged();
}

void TComponent::removeComponent(TComponent* c)
{
    // Keeps the order of the rest, so later components move down one index.
    std::erase(components_, c);
    c->owner_ = nullptr;
    ComponentsChanged();
}

int TStrings::IndexOf(std::string_view s) const
{
    // Compares exactly, case included, unlike FindComponent.
    for (int i = 0; i < Count(); ++i)
        if (Get(i) == s) return i;
    return -1;
}

int TStrings::IndexOfObject(std::intptr_t obj) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == obj) return i;
    return -1;
}

std::string TStrings::Text() const
{
    std::string r;
    for (int i = 0; i < Count(); ++i) {
        r += Get(i);
        // Each line gets a newline, the last too: "a", "b" gives "a\nb\n", which SetText reads
        // back as two lines.
        r += '\n';
    }
    return r;
}

void TStrings::SetText(std::string_view text)
{
    Clear();
    size_t start = 0;
    // "a\r\n\nb" gives "a", "" and "b". A final newline adds no empty line, and an empty text
    // leaves an empty list.
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string_view line = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Add(std::string(line));
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }
}

void TStrings::AddStrings(const std::vector<std::string>& lines)
{
    for (const auto& l : lines) Add(l);
}

std::vector<std::string> TStrings::ToVector() const
{
    std::vector<std::string> v;
    for (int i = 0; i < Count(); ++i) v.push_back(Get(i));
    return v;
}
