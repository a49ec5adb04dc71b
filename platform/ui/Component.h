// TObject, TComponent and TStrings: the roots of the window layer.
//
// Every component has an owner (usually its form) and registers with it in
// creation order; ClassName() answers the name of the object's own class
// (taken from the C++ type, so a subclass answers its own name without any
// code; a class may still override it).
#pragma once
#include "Property.h"
#include "Types.h"
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TObject {
public:
    virtual ~TObject() = default;
    // The name of the object's class, exactly as declared ("TSLabelBtnEdit").
    virtual std::string ClassName() const;
    bool ClassNameIs(std::string_view name) const { return ClassName() == name; }
};

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return int(components_.size()); }
    TComponent* Components(int i) const;   // nullptr outside 0..ComponentCount-1
    const std::vector<TComponent*>& ComponentList() const { return components_; }
    // The owned component with this name (case-insensitive, as the class
    // library compares names), or nullptr.
    TComponent* FindComponent(std::string_view name) const;
    template <class T>
    T* Find(std::string_view name) const { return dynamic_cast<T*>(FindComponent(name)); }
    int ComponentIndex() const;

    std::string Name;
    int Tag = 0;

protected:
    // Called on the owner after a component was added or removed.
    virtual void ComponentsChanged() {}

private:
    friend class TApplication;
    void insertComponent(TComponent* c);
    void removeComponent(TComponent* c);
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
};

// The class library's list of texts with an object value per line, as the
// items of combo boxes, list boxes and radio groups and the lines of memos.
class TStrings {
public:
    virtual ~TStrings() = default;
    virtual int Count() const = 0;
    virtual std::string Get(int i) const = 0;
    virtual void Put(int i, const std::string& s) = 0;
    virtual std::intptr_t GetObject(int) const { return 0; }
    virtual void PutObject(int, std::intptr_t) {}
    virtual void InsertObject(int i, const std::string& s, std::intptr_t obj) = 0;
    virtual void Delete(int i) = 0;
    virtual void Clear() = 0;

    int Add(const std::string& s) { return AddObject(s, 0); }
    int AddObject(const std::string& s, std::intptr_t obj)
    {
        int i = Count();
        InsertObject(i, s, obj);
        return i;
    }
    void Insert(int i, const std::string& s) { InsertObject(i, s, 0); }
    std::string operator[](int i) const { return Get(i); }
    std::string Strings(int i) const { return Get(i); }
    std::intptr_t Objects(int i) const { return GetObject(i); }
    int IndexOf(std::string_view s) const;
    int IndexOfObject(std::intptr_t obj) const;
    // All lines joined with "\n" / replaced by the lines of a text.
    std::string Text() const;
    void SetText(std::string_view text);
    void AddStrings(const std::vector<std::string>& lines);
    // Copy from any list with Count() and operator[] (TStringList, TStrings).
    template <class L>
    void Assign(const L& list)
    {
        Clear();
        for (int i = 0; i < list.Count(); ++i) Add(std::string(list[i]));
    }
    std::vector<std::string> ToVector() const;
    void BeginUpdate() {}
    void EndUpdate() {}
};

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, WORD& Key, TShiftState Shift)>;
// Key is the typed character; set it to 0 to swallow the keystroke.
using TKeyPressEvent = std::function<void(TObject* Sender, char32_t& Key)>;
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

namespace karst::ui {
// Routes an exception raised in an event handler to the application's
// exception handler (the message box), as the class library does.
void HandleCurrentException();

// Runs an event handler if it is set; an exception it raises is shown,
// never passed through Qt.
template <class F, class... A>
void Fire(const F& f, A&&... args)
{
    if (!f) return;
    try {
        f(std::forward<A>(args)...);
    } catch (...) {
        HandleCurrentException();
    }
}
} // namespace karst::ui
