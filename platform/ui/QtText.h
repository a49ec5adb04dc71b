// UTF-8 std::string <-> QString at the edge of the window layer.
#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace karst::ui {
inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
inline std::string S(const QString& s)
{
    QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}
} // namespace karst::ui
