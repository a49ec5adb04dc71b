// The table-driven server object.
#include "ServerObject.h"
#include "platform/core/StrUtils.h"

// Keeps callbacks in maps and dispatches to them, turning a failed lookup into an exception with a
// Chinese text. Names are upper-cased when registered and again when looked up, so case does not
// matter. A call by name takes two steps: GetIDOfName yields the number, then Invoke runs the
// method under it.
std::string UnknownDispIdText(int dispId)
{
    return "服务器对象没有调度号为 " + std::to_string(dispId) + " 的方法";
}

std::string UnknownNameText(std::string_view name)
{
    return "服务器对象没有名为“" + std::string(name) + "”的方法";
}

std::string UnknownProviderText(std::string_view provider)
{
    return "服务器对象没有名为“" + std::string(provider) + "”的数据提供者";
}

void TServerObject::RegisterMethod(int dispId, std::string name, Method method)
{
    // The key is built here because the next line moves the string away.
    names_[UpperCase(name)] = dispId;
    methods_[dispId] = Entry{std::move(name), std::move(method)};
}

void TServerObject::RegisterProvider(std::string name, GetRecordsFn get, ApplyUpdatesFn apply)
{
    providers_[UpperCase(name)] = Provider{std::move(get), std::move(apply)};
}

Variant TServerObject::Invoke(int dispId, std::vector<Variant>& args)
{
    auto it = methods_.find(dispId);
    if (it == methods_.end())
        throw Exception(UnknownDispIdText(dispId));
    return it->second.method(args);
}

int TServerObject::GetIDOfName(std::string_view name) const
{
    auto it = names_.find(UpperCase(Trim(name)));
    return it == names_.end() ? -1 : it->second;
}

TDataPacket TServerObject::GetRecords(const std::string& provider, const TParams& params)
{
    auto it = providers_.find(UpperCase(provider));
    if (it == providers_.end() || !it->second.get)
        throw Exception(UnknownProviderText(provider));
    return it->second.get(params);
}

int TServerObject::ApplyUpdates(const std::string& provider, const TDelta& delta, int maxErrors)
{
    auto it = providers_.find(UpperCase(provider));
    // A provider registered without an apply function can still be read; updates to it get the
    // same answer as an unknown name.
    if (it == providers_.end() || !it->second.apply)
        throw Exception(UnknownProviderText(provider));
    return it->second.apply(delta, maxErrors);
}
