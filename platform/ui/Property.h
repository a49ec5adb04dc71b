// TProperty: a member that reads and writes through a getter and a setter
// of its class, so that code keeps the class library's property syntax:
//
//     Edit1->Text = "abc";   std::string s = Edit1->Text;   int w = Panel1->Width;
//
// Declared in the class body after its (usually virtual, protected) getter
// and setter:   TProperty<&TEdit::GetText, &TEdit::SetText> Text{this};
// A subclass changes the behaviour by overriding the getter or setter.
#pragma once
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace karst::ui::Internal {
template <class> struct GetterTraits;
template <class C, class R> struct GetterTraits<R (C::*)() const> {
    using Class = C;
    using Value = std::remove_cvref_t<R>;
};
} // namespace karst::ui::Internal

template <auto Getter, auto Setter>
class TProperty {
    using Traits = karst::ui::Internal::GetterTraits<decltype(Getter)>;
public:
    using Class = typename Traits::Class;
    using Value = typename Traits::Value;

    explicit TProperty(Class* owner) : o_(owner) {}
    TProperty(const TProperty&) = delete;

    Value get() const { return (o_->*Getter)(); }
    void set(const Value& v) { (o_->*Setter)(v); }
    operator Value() const { return get(); }
    Value operator()() const { return get(); }

    TProperty& operator=(const TProperty& rhs) { set(rhs.get()); return *this; }
    template <class U>
        requires std::is_constructible_v<Value, U&&>
    TProperty& operator=(U&& v)
    {
        set(Value(std::forward<U>(v)));
        return *this;
    }
    template <class U>
    TProperty& operator+=(const U& v) { set(get() + v); return *this; }
    template <class U>
    TProperty& operator-=(const U& v) { set(get() - v); return *this; }

    friend bool operator==(const TProperty& p, const Value& v) { return p.get() == v; }
    template <class U>
        requires(!std::is_same_v<std::remove_cvref_t<U>, TProperty> &&
                 std::is_convertible_v<U, Value> && !std::is_same_v<std::remove_cvref_t<U>, Value>)
    friend bool operator==(const TProperty& p, const U& v) { return p.get() == Value(v); }

    // Text properties join with texts as a std::string would.
    friend std::string operator+(const TProperty& p, std::string_view s)
        requires std::is_same_v<Value, std::string>
    {
        std::string r = p.get();
        r += s;
        return r;
    }
    friend std::string operator+(std::string_view s, const TProperty& p)
        requires std::is_same_v<Value, std::string>
    {
        std::string r(s);
        r += p.get();
        return r;
    }

private:
    Class* o_;
};
