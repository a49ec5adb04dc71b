// The window-free rules: names, server answers, the automatic backup and
// the detail-rights text.
#include "uAdminRules.h"
#include "platform/core/Gbk.h"
#include "platform/sql/Database.h"

#include <gtest/gtest.h>

namespace {

// A returned message with an empty Text means the name is accepted. The reserved word is matched
// against the whole name and without regard to case, so "SELECT" is refused while "selection"
// passes. Digits are refused only at the front: "2026公司" fails, "公司2026" does not. The full-width
// brackets and "……" count as punctuation just as "/" and "_" do.
TEST(AccountNameRules, ChecksInTheirOrder)
{
    struct Case {
        std::string name;
        std::string message;   // empty: accepted
    } cases[] = {
        {"", "账套名称不能为空。"},
        {"select", "帐套名不合法，请更改！"},
        {"Select", "帐套名不合法，请更改！"},
        {"SELECT", "帐套名不合法，请更改！"},
        {"selection", ""},
        {"公司_A", "帐套名不能含有标点及特殊字符，请更改！"},
        {"公司（一）", "帐套名不能含有标点及特殊字符，请更改！"},
        {"张·三", "帐套名不能含有标点及特殊字符，请更改！"},
        {"a/b", "帐套名不能含有标点及特殊字符，请更改！"},
        {"..", "帐套名不能含有标点及特殊字符，请更改！"},
        {"a..b", "帐套名不能含有标点及特殊字符，请更改！"},
        {"公司……", "帐套名不能含有标点及特殊字符，请更改！"},
        {"2026公司", "帐套名不能以数字开头，请更改！"},
        {"公司2026", ""},
        {"云杉Abc9", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckAccountName(c.name).Text, c.message) << c.name;
    // Asked directly, the reserved-word check ignores blanks around the name.
    EXPECT_TRUE(IsReservedAccountName("  select  "));
}

TEST(AccountNameRules, CreateAnswersByTheirLowWord)
{
    // 0x0C46 is 12 * 256 + 70 = 3142, the low word that picks the text; the high word 0x800A only
    // makes the int negative.
    const int exists = static_cast<int>(0x800A0C46u);   // 3142
    EXPECT_EQ(CreateResultMessage(exists, "abc").Text,
              "创建账套失败，数据库中可能已存在名为\"abc\"的账套，请重新命名后再试一次！");
    // The low half of 0x800A0000 is zero, so OR-ing in 170 leaves exactly 170 as the low word.
    EXPECT_EQ(CreateResultMessage(static_cast<int>(0x800A0000u | 170), "x").Text,
              "创建账套失败，不能使用数字开头的字符串作为数据库名称！");
    EXPECT_EQ(CreateResultMessage(static_cast<int>(0x800A0000u | 3101), "x").Text,
              "创建账套失败，数据库中可能已存在名为\"x\"的账套，并且正在使用，请重新命名后再试一次！");
    // 3013 has no text of its own here, so the fallback prints the number, taken from the low word
    // and not from the whole answer.
    EXPECT_EQ(CreateResultMessage(static_cast<int>(0x800A0000u | 3013), "x").Text,
              "创建账套时发生未知错误，错误号：3013, 请与开发商联系解决！");
    // -1 is recognised as a whole value; cut to its low word it would be 65535 and fall among the
    // unknown errors.
    EXPECT_EQ(CreateResultMessage(-1, "x").Text, "管理员密码不对,创建账套失败!");
    EXPECT_EQ(CreateResultMessage(0, "x").Text, "创建账套成功!");
    EXPECT_EQ(CreateResultMessage(0, "x").Title, "创建账套");
    // An answer without a text gives an empty message, which callers can test with Empty().
    EXPECT_TRUE(DeleteResultMessage(5).Empty());
    EXPECT_EQ(DeleteResultMessage(-1).Text, "管理员密码不对,删除帐套失败!");
}

TEST(BackupRules, NamesOfLettersAndDigits)
{
    // Twenty characters are the longest name accepted, and the next line has twenty-one. Blanks
    // alone count as an empty name, but a blank between other characters is a wrong character.
    EXPECT_EQ(CheckBackupName("abcdefghij0123456789"), "");
    EXPECT_EQ(CheckBackupName("abcdefghij01234567890"), "备份文件名不能为空，长度不能超过20。");
    EXPECT_EQ(CheckBackupName("   "), "备份文件名不能为空，长度不能超过20。");
    EXPECT_EQ(CheckBackupName("ab 1"), "备份文件名错误，请用字母和数字。");
    EXPECT_EQ(CheckBackupName("ab中"), "备份文件名错误，请用字母和数字。");
    EXPECT_EQ(CheckBackupName("a/b"), "备份文件名错误，请用字母和数字。");
    // Every character of "1abc" is allowed, so only the rule for the first one can refuse it.
    EXPECT_EQ(CheckBackupName("1abc"), "备份文件名错误，第一位请用字母。");
}

TEST(BackupRules, AutomaticBackupIsDue)
{
    // A backup is due once the days since the last one reach the interval: from 2026-02-26 to
    // 2026-03-05 is 2 + 5 = 7 days. Whatever gives no usable distance, such as an empty or
    // unreadable date or one after the login date, counts as due too.
    struct Case {
        const char* backDate;
        const char* backDays;
        const char* login;
        bool due;
    } cases[] = {
        {"", "7", "2026-03-05", true},             // never backed up
        {"2026-03-02", "7", "2026-03-05", false},  // three days of seven
        {"2026-02-26", "7", "2026-03-05", true},   // seven days
        {"2026-02-27", "7", "2026-03-05", false},  // six days
        {"2026-03-05", "0", "2026-03-05", true},   // no interval
        {"2026-03-05", "", "2026-03-05", true},
        {"2026-03-09", "7", "2026-03-05", true},   // the date lies before the last backup
        {"not a date", "7", "2026-03-05", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoBackupDue(c.backDate, c.backDays, c.login), c.due) << c.backDate << " " << c.backDays;
}

TEST(BackupRules, GeneratedNamesAreFileNames)
{
    // The two moments lie 993 ms apart but in different seconds, which is enough for different
    // automatic names, as those carry the time to the second.
    const TDateTime t1 = EncodeDate(2026, 3, 5) + EncodeTime(14, 3, 22, 7);
    const TDateTime t2 = EncodeDate(2026, 3, 5) + EncodeTime(14, 3, 23, 0);
    const std::string a = AutoBackupName("云杉公司", "2026-03-05", t1);
    EXPECT_EQ(a, "云杉公司2026-03-05@14-03-22");
    EXPECT_NE(a, AutoBackupName("云杉公司", "2026-03-05", t2));
    EXPECT_EQ(AutoBackupName("a", "2026/03/05", t1), "a2026-03-05@14-03-22");
    // Seventeen digits follow the set's name: fourteen for date and time, then the milliseconds
    // padded to three, so 7 becomes 007.
    EXPECT_EQ(RepairBackupName("demo", t1), "Ydemo20260305140322007");
    EXPECT_EQ(SafeFileName("x\\y:z"), "x-y-z");
    EXPECT_EQ(SafeFileName("a..b/c").find('/'), std::string::npos);
    EXPECT_EQ(SafeFileName("a..b/c").find(".."), std::string::npos);
}

// A set renamed to a long name still gets its backups: the name part is
// cut, at a whole character, so that the server takes the name (it keeps a
// backup's name to 128 bytes), and what follows it stays whole.
TEST(BackupRules, ALongSetNameIsCutToFitTheBackupName)
{
    const TDateTime t = EncodeDate(2026, 3, 5) + EncodeTime(14, 3, 22, 7);
    std::string longName;
    for (int i = 0; i < 50; ++i)
        longName += "云";   // 150 bytes
    const struct {
        const char* what;
        std::string name, tail;
    } cases[] = {
        {"automatic", AutoBackupName(longName, "2026-03-05", t), "2026-03-05@14-03-22"},
        {"repair", RepairBackupName(longName, t), "20260305140322007"},
        {"automatic, ASCII", AutoBackupName(std::string(140, 'a'), "2026-03-05", t), "2026-03-05@14-03-22"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_LE(c.name.size(), BackupNameMaxBytes);
        // The lower bound shows that no more is cut than needed. With 128 bytes, the automatic
        // tail of 19 leaves 109 for the name, which holds 36 characters of three bytes, 127 in
        // all; the repair name, with its "Y" and 17 digits, comes to 126.
        EXPECT_GE(c.name.size(), BackupNameMaxBytes - 2);
        EXPECT_TRUE(gbk::isUtf8(c.name));
        EXPECT_EQ(c.name.substr(c.name.size() - c.tail.size()), c.tail);
        // This is the check of the sql layer, which throws; the unqualified CheckBackupName
        // returns a message and stops at 20 characters, which these names exceed.
        EXPECT_NO_THROW(karst::sql::CheckBackupName(c.name));
    }
    EXPECT_EQ(AutoBackupName("云杉公司", "2026-03-05", t), "云杉公司2026-03-05@14-03-22");
}

TEST(BackupRules, RestoreAnswers)
{
    // Here -1 stands for a missing backup file, not for a wrong password as in the answers to
    // creating and deleting.
    EXPECT_EQ(RestoreResultMessage(-1, "abc"), "备份文件名(abc)不存在！");
    EXPECT_EQ(RestoreResultMessage(0, "abc"), "数据恢复成功，请确定退出后重新运行程序！");
    EXPECT_NE(RestoreResultMessage(static_cast<int>(0x800A0000u | 3101), "abc").find("其他用户正在使用该数据库"),
              std::string::npos);
    EXPECT_EQ(RestoreResultMessage(static_cast<int>(0x800A0000u | 3013), "abc"),
              "恢复数据时发生未知错误，错误号：3013, 请与开发商联系解决！");
}

TEST(DetailRights, TextOfTicks)
{
    // The detail number is itself the index into the text, so details 1 to 50 need 51 characters
    // and the one at index 0 belongs to no detail.
    EXPECT_EQ(FullDetailText(), std::string(51, '1'));
    std::string expected(51, '1');
    expected[3] = '0';
    // Only an unticked detail writes a '0'; numbers absent from the list keep their '1'.
    EXPECT_EQ(DetailTextOfTicks({{1, true}, {3, false}, {10, true}}), expected);
    // Numbers outside 1 .. 50 have no character.
    EXPECT_EQ(DetailTextOfTicks({{0, false}, {51, false}, {-2, false}}), std::string(51, '1'));
    EXPECT_TRUE(DetailTicked(expected, 10));
    EXPECT_FALSE(DetailTicked(expected, 3));
    // Reading is stricter than writing: a number past the end of the text, or any number in an
    // empty text, is not ticked.
    EXPECT_FALSE(DetailTicked(expected, 51));
    EXPECT_FALSE(DetailTicked("", 1));
}

} // namespace
