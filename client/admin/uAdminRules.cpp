/*
 * Turns names, result codes, dates and rights texts into decisions and operator messages, without
 * touching a window or the server. The name checks return the first refusal that applies, or an
 * empty result when the name passes, so callers test for emptiness before they send anything. The
 * result functions test the small negative codes first and only then read an error number out of
 * the low 16 bits. The functions that build backup names clean their parts with SafeFileName and
 * join them through FitBackupName, so the byte limit is applied last. Nothing here changes shared
 * state, so the functions can be called in any order.
 */
#include "uAdminRules.h"

#include "KarstOther.h"

#include "platform/core/Exceptions.h"
#include "platform/core/StrUtils.h"

#include <algorithm>
#include <array>

namespace {

// Upper-case entries only: the lookup raises the name to upper case and compares whole strings, so
// a lower-case entry would never match.
constexpr std::array<std::string_view, 174> ReservedWords = {
    "ADD", "EXCEPT", "PERCENT", "ALL", "EXEC", "PLAN", "ALTER", "EXECUTE", "PRECISION", "AND", "EXISTS",
    "PRIMARY", "ANY", "EXIT", "PRINT", "AS", "FETCH", "PROC", "ASC", "FILE", "PROCEDURE", "AUTHORIZATION",
    "FILLFACTOR", "PUBLIC", "BACKUP", "FOR", "RAISERROR", "BEGIN", "FOREIGN", "READ", "BETWEEN", "FREETEXT",
    "READTEXT", "BREAK", "FREETEXTTABLE", "RECONFIGURE", "BROWSE", "FROM", "REFERENCES", "BULK", "FULL",
    "REPLICATION", "BY", "FUNCTION", "RESTORE", "CASCADE", "GOTO", "RESTRICT", "CASE", "GRANT", "RETURN",
    "CHECK", "GROUP", "REVOKE", "CHECKPOINT", "HAVING", "RIGHT", "CLOSE", "HOLDLOCK", "ROLLBACK", "CLUSTERED",
    "IDENTITY", "ROWCOUNT", "COALESCE", "IDENTITY_INSERT", "ROWGUIDCOL", "COLLATE", "IDENTITYCOL", "RULE",
    "COLUMN", "IF", "SAVE", "COMMIT", "IN", "SCHEMA", "COMPUTE", "INDEX", "SELECT", "CONSTRAINT", "INNER",
    "SESSION_USER", "CONTAINS", "INSERT", "SET", "CONTAINSTABLE", "INTERSECT", "SETUSER", "CONTINUE", "INTO",
    "SHUTDOWN", "CONVERT", "IS", "SOME", "CREATE", "JOIN", "STATISTICS", "CROSS", "KEY", "SYSTEM_USER",
    "CURRENT", "KILL", "TABLE", "CURRENT_DATE", "LEFT", "TEXTSIZE", "CURRENT_TIME", "LIKE", "THEN",
    "CURRENT_TIMESTAMP", "LINENO", "TO", "CURRENT_USER", "LOAD", "TOP", "CURSOR", "NATIONAL", "TRAN",
    "DATABASE", "NOCHECK", "TRANSACTION", "DBCC", "NONCLUSTERED", "TRIGGER", "DEALLOCATE", "NOT", "TRUNCATE",
    "DECLARE", "NULL", "TSEQUAL", "DEFAULT", "NULLIF", "UNION", "DELETE", "OF", "UNIQUE", "DENY", "OFF",
    "UPDATE", "DESC", "OFFSETS", "UPDATETEXT", "DISK", "ON", "USE", "DISTINCT", "OPEN", "USER", "DISTRIBUTED",
    "OPENDATASOURCE", "VALUES", "DOUBLE", "OPENQUERY", "VARYING", "DROP", "OPENROWSET", "VIEW", "DUMMY",
    "OPENXML", "WAITFOR", "DUMP", "OPTION", "WHEN", "ELSE", "OR", "WHERE", "END", "ORDER", "WHILE", "ERRLVL",
    "OUTER", "WITH", "ESCAPE", "OVER", "WRITETEXT"};

// Punctuation refused in account-set names: the ASCII set, then the
// full-width and Chinese marks (each one UTF-8 character). The Chinese
// ellipsis is refused as well, by its one character "…".
constexpr std::string_view ForbiddenAscii = "'\"?/<>:;[]{}~!@#$%^&*()_-+=|\\.`";
constexpr std::array<std::string_view, 17> ForbiddenWide = {"，", "。", "《", "》", "？", "！", "·", "￥", "—",
                                                            "“", "”", "；", "：", "）", "（", "…", "、"};

// The UTF-8 characters of a text.
std::vector<std::string_view> characters(std::string_view s)
{
    // The views point into `s`, so the text must outlive the returned list. The lead byte gives
    // the length: 0xxxxxxx is 1 byte, 110xxxxx 2, 1110xxxx 3 and 11110xxx 4. A stray continuation
    // byte counts as one character of its own, so the loop always moves forward.
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // A character cut off at the end of the text is shortened to the bytes that are left.
        n = std::min(n, s.size() - i);
        out.push_back(s.substr(i, n));
        i += n;
    }
    return out;
}

std::string dquoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Shared by backup and restore, which both answer -2 for this case.
const std::string SqlAuthMaintenance =
    "请设置数据库连接参数为<SQL SERVER身份验证>，目前系统不支持<Windows身份验证>下的账套维护。";

} // namespace

// Only the whole name counts: "order" is refused, "Orders" passes.
bool IsReservedAccountName(std::string_view name)
{
    const std::string upper = UpperCase(Trim(std::string(name)));
    return std::find(ReservedWords.begin(), ReservedWords.end(), upper) != ReservedWords.end();
}

bool HasForbiddenAccountChar(std::string_view name)
{
    // Whole characters are compared, not bytes, because the wide marks share bytes with ordinary
    // Chinese characters and a byte search would refuse harmless names.
    for (std::string_view ch : characters(name)) {
        if (ch.size() == 1 && ForbiddenAscii.find(ch[0]) != std::string_view::npos)
            return true;
        if (std::find(ForbiddenWide.begin(), ForbiddenWide.end(), ch) != ForbiddenWide.end())
            return true;
    }
    return false;
}

// The order matters: the empty check comes first so that reading character 0 below is valid. The
// name must really be trimmed, since a leading space would hide a digit from the last check. The
// creation dialog picks its icon by the title, "警告" giving the warning icon, so a changed title
// changes the icon too.
TAdminMessage CheckAccountName(std::string_view trimmedName)
{
    if (Trim(std::string(trimmedName)).empty())
        return {"账套名称不能为空。", "错误"};
    if (IsReservedAccountName(trimmedName))
        return {"帐套名不合法，请更改！", "警告"};
    if (HasForbiddenAccountChar(trimmedName))
        return {"帐套名不能含有标点及特殊字符，请更改！", "警告"};
    if (trimmedName[0] >= '0' && trimmedName[0] <= '9')
        return {"帐套名不能以数字开头，请更改！", "警告"};
    return {};
}

// The cast to unsigned makes the mask work on the two's complement bits of a negative code: -62435
// is 0xFFFF0C1D, whose low half 0x0C1D is 3101.
int LowWord(int code) { return static_cast<int>(static_cast<unsigned>(code) & 0xFFFFu); }

TAdminMessage CreateResultMessage(int result, std::string_view typedName)
{
    if (result >= 0)
        return {"创建账套成功!", "创建账套"};
    if (result == -1)
        return {"管理员密码不对,创建账套失败!", "错误"};
    if (result == -2)
        return {"请设置数据库连接参数为<SQL SERVER身份验证>，目前系统不支持<Windows身份验证>下的创建账套。", "错误"};
    // The codes -1 and -2 must be dealt with before this point, as their low words are 65535 and
    // 65534 and would be reported as unknown errors. Every other negative code is told apart by
    // its low word alone, so -65366 lands in case 170.
    switch (LowWord(result)) {
    case 170:
        return {"创建账套失败，不能使用数字开头的字符串作为数据库名称！", "错误"};
    case 3101:
        return {"创建账套失败，数据库中可能已存在名为" + dquoted(typedName) + "的账套，并且正在使用，请重新命名后再试一次！",
                "错误"};
    case 3108:
        return {"创建账套失败，不能使用master作为数据库名称！", "错误"};
    case 3141:
    case 3142:
        return {"创建账套失败，数据库中可能已存在名为" + dquoted(typedName) + "的账套，请重新命名后再试一次！", "错误"};
    case 3147:
        return {"创建账套失败，不能使用tempdb作为数据库名称！", "错误"};
    case 3624:
        return {"创建账套失败，您使用的不是SQL SERVER 2000数据库，不能新建账套！", "错误"};
    default:
        return {"创建账套时发生未知错误，错误号：" + std::to_string(LowWord(result)) + ", 请与开发商联系解决！", "错误"};
    }
}

// Compares the whole code, not its low word. The caller shows a box only for a non-empty message
// and chooses the information icon by the title "提示".
TAdminMessage DeleteResultMessage(int result)
{
    switch (result) {
    case -1:
        return {"管理员密码不对,删除帐套失败!", "错误"};
    case DeleteNeedsSystemLogin:
        return {"只有系统管理员组的操作员登录账套后才能删除账套：请先以这样的操作员登录一个账套，再从“打开账套”回到这里删除。",
                "错误"};
    case DeleteSetInUse:
        return {"帐套正在使用，不能删除！", "错误"};
    case -3:
        return {"出现异常操作失败！ ", " 错误"};
    case 0:
        return {"删除帐套成功!", "提示"};
    // A code without a text gives an empty message, and the dialog then closes without a box.
    default:
        return {};
    }
}

std::string CheckBackupName(std::string_view name)
{
    // The length is counted in characters, not bytes, so 20 Chinese characters pass this test and
    // are refused by the next one for not being letters or digits.
    const auto chars = characters(name);
    if (Trim(std::string(name)).empty() || chars.size() > static_cast<std::size_t>(BackupNameMaxLength))
        return "备份文件名不能为空，长度不能超过20。";
    for (std::string_view ch : chars) {
        const char c = ch[0];
        const bool ok = ch.size() == 1 && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        if (!ok)
            return "备份文件名错误，请用字母和数字。";
    }
    // The name is known to be non-empty here. "1abc" gets through the loop and is refused by this
    // check, "abc1" is accepted.
    const char first = name[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z')))
        return "备份文件名错误，第一位请用字母。";
    return {};
}

std::string BackupResultMessage(int result)
{
    if (result >= 0)
        return "备份成功，请确定退出！";
    if (result == -1)
        return "备份文件名已经存在。";
    if (result == -2)
        return SqlAuthMaintenance;
    return "备份账套时发生未知错误，错误号：" + std::to_string(LowWord(result)) + ", 请与开发商联系解决！";
}

std::string RestoreResultMessage(int result, std::string_view backupName)
{
    // The fixed codes come before the low-word test, and 0 alone means success here, unlike a
    // backup, where every code from 0 up does.
    if (result == -2)
        return SqlAuthMaintenance;
    if (result == -1)
        return "备份文件名(" + std::string(backupName) + ")不存在！";
    if (result == 0)
        return "数据恢复成功，请确定退出后重新运行程序！";
    const int n = LowWord(result);
    if (n == 3101)
        return "其他用户正在使用该数据库，造成数据恢复失败，请确认全部用户\r都已退出，并且关闭\"企业管理器\"或\"查询分析器\"后重试！";
    return "恢复数据时发生未知错误，错误号：" + std::to_string(n) + ", 请与开发商联系解决！";
}

std::string OtherAccountSetMessage(std::string_view backupName, std::string_view backupZtName,
                                   std::string_view currentZtName)
{
    return "备份文件(" + std::string(backupName) + ")是账套[" + std::string(backupZtName) + "]的备份，不能恢复到当前账套[" +
           std::string(currentZtName) + "]！";
}

bool AutoBackupDue(std::string_view backDate, std::string_view backDays, std::string_view loginDateText)
{
    if (Trim(std::string(backDate)).empty() || Trim(std::string(loginDateText)).empty())
        return true;
    try {
        // Both dates are turned into day numbers and subtracted. With an interval of 3 and a last
        // backup on the 10th, the 12th gives 2 and is not due, the 13th gives 3 and is due. An
        // interval of 0 can never exceed the elapsed days, so it is always due.
        const int elapsed = DateTextToDayNumber(loginDateText) - DateTextToDayNumber(backDate);
        return !(elapsed >= 0 && elapsed < StrToIntLoose(backDays));
    } catch (const Exception&) {
        return true;
    }
}

// Works byte by byte, yet leaves multi-byte characters whole: the replaced bytes are all below
// 0x80, and those never occur inside a UTF-8 sequence.
std::string SafeFileName(std::string_view name)
{
    std::string out;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Brackets as well: the server's list of backups cannot hold them.
        out += (c == '/' || c == '\\' || c == ':' || c == '[' || c == ']' || u < 0x20 || u == 0x7F) ? '-' : c;
    }
    // Each pass turns the first dot of a pair into "-", so the loop ends: "a..b" becomes "a-.b"
    // and "..." becomes "--.".
    for (std::size_t p; (p = out.find("..")) != std::string::npos;)
        out[p] = '-';
    // Runs after the pairs are broken up, so that a single leading dot is replaced as well.
    if (!out.empty() && out[0] == '.')
        out[0] = '-';
    return out;
}

std::string FitBackupName(std::string_view head, std::string_view tail)
{
    // The tail is kept whole because it holds the date and time that tell backups apart; only the
    // head gives way. A 19-byte tail leaves 109 bytes. For a head of 40 three-byte characters,
    // byte 109 is a continuation byte, so the cut moves back to 108 and keeps 36 characters.
    std::size_t room = tail.size() < BackupNameMaxBytes ? BackupNameMaxBytes - tail.size() : 0;
    if (head.size() > room) {
        // Back to the start of a character: UTF-8 continuation bytes are 10xxxxxx.
        while (room > 0 && (static_cast<unsigned char>(head[room]) & 0xC0) == 0x80)
            --room;
        head = head.substr(0, room);
    }
    return std::string(head) + std::string(tail);
}

std::string AutoBackupName(std::string_view ztName, std::string_view loginDateText, TDateTime now)
{
    // "yyyy-mm-dd@hh-nn-ss" from its 11th character on: "@hh-nn-ss".
    const std::string stamp = FormatDateTime("yyyy-mm-dd@hh-nn-ss", now);
    // The date text is cleaned together with the time, since it may hold separators such as "/"
    // that a file name cannot carry.
    return FitBackupName(SafeFileName(ztName), SafeFileName(std::string(loginDateText) + stamp.substr(10)));
}

std::string RepairBackupName(std::string_view dbName, TDateTime now)
{
    // The 17 digits of the stamp leave 111 bytes for "Y" and the database name.
    return FitBackupName(SafeFileName("Y" + std::string(dbName)), FormatDateTime("yyyymmddhhnnsszzz", now));
}

std::string FullDetailText() { return std::string(DetailRightsLength, '1'); }

bool DetailTicked(std::string_view detail, int detailNo)
{
    // Character 0 belongs to no right, so valid numbers run from 1 to 50 and serve directly as the
    // index into the 51 characters.
    if (detailNo < 1 || detailNo > DetailRightsLength - 1)
        return false;
    // A text shorter than 51 characters is allowed: rights beyond its end count as not set.
    return static_cast<std::size_t>(detailNo) < detail.size() && detail[static_cast<std::size_t>(detailNo)] == '1';
}

std::string DetailTextOfTicks(const std::vector<std::pair<int, bool>>& ticks)
{
    // Rights missing from the ticks stay "1", and so does character 0. A tick {3, false} clears
    // the fourth character; if a number occurs twice, the later entry wins.
    std::string text = FullDetailText();
    for (const auto& [no, on] : ticks)
        if (no >= 1 && no <= DetailRightsLength - 1)
            text[static_cast<std::size_t>(no)] = on ? '1' : '0';
    return text;
}
