// The window-free rules of the administration windows: which account-set
// and backup names are taken, what the server's answers mean to the
// operator, when the automatic backup is due and how its name is made, and
// the detail-rights text of one function.
#pragma once

#include "platform/core/DateTime.h"

#include <string>
#include <string_view>
#include <vector>

// Dispatch numbers of the account-set methods of the application server.
namespace AdminDispId {
inline constexpr int CreateZT = 8;
inline constexpr int DeleteZT = 9;
inline constexpr int GetUserPass = 12;
inline constexpr int BackUpDataBase = 13;
inline constexpr int DeleteBackup = 14;
inline constexpr int RestoreDataBase = 15;
inline constexpr int DisplayBackUp = 16;
inline constexpr int UpdateData = 19;
inline constexpr int ExecuteScript = 21;
} // namespace AdminDispId

// A message for the operator with its box title; an empty text means none.
struct TAdminMessage {
    std::string Text;
    std::string Title;
    bool Empty() const { return Text.empty(); }
};

// ---- account sets ---------------------------------------------------------------
inline constexpr int AccountNameMaxLength = 30;
// The name equals one of the database's reserved words (case ignored).
bool IsReservedAccountName(std::string_view name);
// One of the name's characters is a punctuation mark or special character.
bool HasForbiddenAccountChar(std::string_view name);
// The checks of the creation dialog on the trimmed name, in their order;
// empty when the name may be sent to the server.
TAdminMessage CheckAccountName(std::string_view trimmedName);
// The message of a CreateZT answer for the typed name.
TAdminMessage CreateResultMessage(int result, std::string_view typedName);
// The answers of DeleteZT besides 0 (done), -1 (wrong password) and -3.
inline constexpr int DeleteNeedsSystemLogin = -4;
inline constexpr int DeleteSetInUse = -5;
// The message of a DeleteZT answer (none for codes without one).
TAdminMessage DeleteResultMessage(int result);

// ---- backups -------------------------------------------------------------------------
inline constexpr int BackupNameMaxLength = 20;
// The checks of the backup dialog; empty when the name may be used.
std::string CheckBackupName(std::string_view name);
// The message of a BackUpDataBase answer in the backup dialog and before a
// repair; "备份成功，请确定退出！" for success.
std::string BackupResultMessage(int result);
// The message of a RestoreDataBase answer for the typed backup name.
std::string RestoreResultMessage(int result, std::string_view backupName);
// The refusal of a backup made of another account set.
std::string OtherAccountSetMessage(std::string_view backupName, std::string_view backupZtName,
                                   std::string_view currentZtName);
// The error number a failure code of the server carries (its low 16 bits).
int LowWord(int code);

// True when the automatic backup is due at closing: no backup date yet, an
// interval of 0 or none, a book-keeping date before the last backup, or at
// least the interval's days since it (an unreadable date counts as due).
bool AutoBackupDue(std::string_view backDate, std::string_view backDays, std::string_view loginDateText);
// The name of an automatic backup: the account set's name, the book-keeping
// date and "@" with the time as hours, minutes and seconds joined by the
// date separator. Characters that cannot stand in a file name become "-".
std::string AutoBackupName(std::string_view ztName, std::string_view loginDateText, TDateTime now);
// The name of the backup made before a repair: "Y", the database and 17
// digits of date and time down to the millisecond.
std::string RepairBackupName(std::string_view dbName, TDateTime now);
// Keeps a name usable as a backup's file name: path separators, ":",
// brackets and control characters become "-", and ".." is broken up.
std::string SafeFileName(std::string_view name);
// The server keeps a backup's name to this many bytes.
constexpr std::size_t BackupNameMaxBytes = 128;
// `head` followed by `tail`, the head cut (at a whole character) so that
// the name stays within BackupNameMaxBytes: a long account set or database
// name shortens its backups' names instead of failing them.
std::string FitBackupName(std::string_view head, std::string_view tail);

// ---- rights -------------------------------------------------------------------------------
inline constexpr int DetailRightsLength = 51;
std::string FullDetailText();
// Whether the detail right with that DetailNo is set in the text; a number
// outside 1 .. 50 is never set.
bool DetailTicked(std::string_view detail, int detailNo);
// The detail-rights text of the ticks: every character "1", then for each
// DetailNo k in 1 .. 50 character k + 1 is "1" when ticked, else "0".
std::string DetailTextOfTicks(const std::vector<std::pair<int, bool>>& ticks);
