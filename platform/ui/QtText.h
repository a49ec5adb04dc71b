// UTF-8 std::string <-> QString at the edge of the window layer.
#pragma once
#include <QString>
#include <string>
#include <string_view>

namespace karst::ui {
inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
// A text shown on several lines: a carriage return alone breaks the line as
// a line feed does (as the system's own texts build their lines), and a
// CR LF pair is one break.
inline QString QLines(std::string_view s)
{
    QString q = Q(s);
    q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    q.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return q;
}
inline std::string S(const QString& s)
{
    QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}
} // namespace karst::ui
