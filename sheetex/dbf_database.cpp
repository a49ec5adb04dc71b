// dBASE III reader. Besides the checks of the format itself it refuses a
// table whose record length cannot hold its fields and never reads past
// the record buffer or the end of the file.
#include "dbf_database.h"

#include "SheetexCommon.h"
#include "platform/core/Gbk.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Opens a dBASE III table and gives access to one record at a time. Opening checks the file, loads
// the 32-byte header and then the field descriptors, works out where each field lies in a record,
// and goes to record 1. Moving the position refills a single record buffer, and the field getters
// cut their text out of that buffer. Fields and records are numbered from 1. The last error code
// is shared by the methods, and some codes also bring up a message box.
const char* kCaption = "数据库提示信息！";

// Lowest byte first: 05 01 00 00 is 261. The top byte is widened to unsigned before the shift, so
// it does not shift into the sign bit of an int.
std::int32_t I32(const unsigned char* p) { return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24)); }
unsigned U16(const unsigned char* p) { return p[0] | (p[1] << 8); }

// Repeats short and interrupted reads until n bytes are there. A result below n means the end of
// the file or a read error, so callers compare it with what they asked for.
long long ReadAt(int fd, unsigned char* buf, std::size_t n, long long off)
{
    std::size_t done = 0;
    while (done < n) {
        ssize_t r = ::pread(fd, buf + done, n - done, static_cast<off_t>(off + static_cast<long long>(done)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        done += static_cast<std::size_t>(r);
    }
    return static_cast<long long>(done);
}
} // namespace

DATABASEFILE::DATABASEFILE() = default;

DATABASEFILE::~DATABASEFILE()
{
    // The owner closes with f_Close; the handle is not leaked either way.
    CloseHandle();
}

void DATABASEFILE::CloseHandle()
{
    if (fd_ >= 0) ::close(fd_);
    // The -1 makes a second call harmless, as when the destructor runs after f_Close.
    fd_ = -1;
}

void DATABASEFILE::SetError(int code, const std::string& detail)
{
    // The code is stored even when no message follows. Text 105 includes the file handle, so it
    // has to be reported before CloseHandle resets it.
    error_ = code;
    std::string text;
    std::string caption = kCaption;
    switch (code) {
    case 101: text = "文件" + name_ + "已经打开" + "f_open,line_303" + "!"; break;
    case 102: text = "文件" + name_ + "没有打开" + detail + "!"; break;
    case 103: text = "文件" + name_ + "不存在" + "!"; caption = "提示信息"; break;
    case 105: text = "文件" + name_ + "不是DBF文件" + " " + std::to_string(fd_) + " " + detail + "!"; break;
    case 222: text = "文件" + name_ + detail + "!"; break;
    case 402: text = "文件" + name_ + "字段类型不匹配" + detail + "!"; break;
    case 404: text = "文件" + name_ + "字段类型无效" + "!"; break;
    default: return;    // 401, 804: no message
    }
    sheetex::MessageBox(text, caption, sheetex::MB_OK | sheetex::MB_ICONERROR);
}

int DATABASEFILE::HeaderLength() const { return static_cast<int>(U16(head_ + 8)); }
int DATABASEFILE::RecordLength() const { return static_cast<int>(U16(head_ + 10)); }
// The header is one 32-byte block, one more for each field and a closing part that the division
// drops: 129 / 32 - 1 = 3 fields. A length below 32 gives -1, which ReadHead refuses.
int DATABASEFILE::FieldCount() const { return HeaderLength() / 32 - 1; }

int DATABASEFILE::f_open(const std::string& folder, const std::string& fileName, const std::string& mode)
{
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += fileName;
    // A second open is refused before anything is changed, so the table already open stays usable.
    if (open_) {
        SetError(101);
        return -5;
    }
    name_ = path;
    error_ = 0;
    for (int i = 12; i < 32; ++i) head_[i] = 0;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        SetError(103);
        return -2;
    }
    std::string m = mode;
    for (char& c : m) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Upper or lower case does not matter. Every other mode opens for reading and writing, which
    // fails on a file the user may not write.
    readOnly_ = m == "READONLY";
    // A table is a regular file. Anything else under the name (a named
    // pipe, a device) is refused: opening a pipe without a writer waited
    // for one for ever, and the export with it.
    fd_ = ::open(path.c_str(), (readOnly_ ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        error_ = 804;
        return -5;
    }
    // Asks about the handle just opened, not the name, so type and size belong to the very file
    // that is read.
    struct stat fs {};
    if (::fstat(fd_, &fs) != 0 || !S_ISREG(fs.st_mode)) {
        SetError(105, "f_open,not a file");
        CloseHandle();
        return -5;
    }
    fileSize_ = static_cast<long long>(fs.st_size);
    // The order matters: the number of field descriptors is derived from the header that ReadHead
    // has just stored.
    if (!ReadHead() || !ReadFieldInfo()) {
        // rejected after opening: the handle goes, the object is not open
        CloseHandle();
        fields_.clear();
        return -5;
    }
    record_.assign(static_cast<std::size_t>(RecordLength()), ' ');
    // Must be set before GotoTop, which refuses to work on a table that is not open. The position
    // 0 differs from 1, so Go really loads the first record.
    open_ = true;
    recno_ = 0;
    GotoTop();
    return error_ <= 100 ? 0 : -5;
}

bool DATABASEFILE::ReadHead()
{
    unsigned char buf[32];
    long long n = ReadAt(fd_, buf, 32, 0);
    if (n >= 1) head_[0] = buf[0];
    // Only a first byte of 3 is accepted, and the header must be complete.
    if (n < 32 || buf[0] != 3) {
        if (n >= 32) std::copy(buf, buf + 32, head_);
        headRead_ = n >= 32;
        SetError(105, "f_readhead,line_393,the 03 is " + std::to_string(n >= 1 ? buf[0] : 0));
        return false;
    }
    std::copy(buf, buf + 32, head_);
    headRead_ = true;
    // Counts that the rest of the file must be able to hold.
    const int count = I32(head_ + 4);
    const int fields = FieldCount();
    if (count < 0 || fields < 0 || HeaderLength() > fileSize_) {
        SetError(105, "f_readhead,record count " + std::to_string(count) + ",header length " +
                          std::to_string(HeaderLength()) + ",file size " + std::to_string(fileSize_));
        return false;
    }
    return true;
}

bool DATABASEFILE::ReadFieldInfo()
{
    const int n = FieldCount();
    // Slot 0 stays zero, so the descriptor of field i starts at i * 32, the same place as in the
    // file.
    fields_.assign(static_cast<std::size_t>(n + 1) * 32, 0);
    const std::size_t want = static_cast<std::size_t>(n) * 32;
    long long got = want ? ReadAt(fd_, fields_.data() + 32, want, 32) : 0;
    if (got < static_cast<long long>(want)) {
        SetError(105, "f_readfieldinfo,line_502,read_" + std::to_string(got));
        return false;
    }
    offsets_.assign(static_cast<std::size_t>(n + 1), 0);
    // Byte 0 of a record is its deletion mark, so fields start at 1. Lengths 10 and 5 give offsets
    // 1 and 11 and an end of 16, which the record length must reach.
    int offset = 1;
    for (int i = 1; i <= n; ++i) {
        unsigned char& t = fields_[static_cast<std::size_t>(i) * 32 + 11];
        char up = static_cast<char>(std::toupper(t));
        // Only character, numeric and logical fields are supported; one field of another type,
        // such as a date, rejects the whole table.
        if (up != 'C' && up != 'N' && up != 'L') {
            SetError(404);
            return false;
        }
        offsets_[static_cast<std::size_t>(i)] = offset;
        offset += FieldLen(i);
    }
    // Every field must lie inside the record.
    if (offset > RecordLength()) {
        SetError(105, "f_readfieldinfo,record length " + std::to_string(RecordLength()) + " < " + std::to_string(offset));
        return false;
    }
    return true;
}

// The length is one unsigned byte, 0 to 255. The index is not checked here, so callers must keep
// it within 1 to FieldCount.
int DATABASEFILE::FieldLen(int i) const { return fields_[static_cast<std::size_t>(i) * 32 + 16]; }

bool DATABASEFILE::f_Close()
{
    if (!open_) {
        SetError(102, "f_Close");
        return false;
    }
    // The header bytes stay, so FieldCount still answers after closing; the emptied fields_ is
    // what makes FieldNoName, FieldNoType and FieldNoOffset refuse.
    record_.clear();
    fields_.clear();
    offsets_.clear();
    CloseHandle();
    name_ = "NOT OPEN";
    open_ = false;
    return true;
}

int DATABASEFILE::RecCount()
{
    if (!open_) {
        SetError(102, "RecCount");
        return 0;
    }
    // Taken from the header, not counted in the file, so records marked as deleted are not left
    // out.
    return I32(head_ + 4);
}

int DATABASEFILE::Recno()
{
    if (!open_) {
        SetError(102, "Recno");
        return 1;
    }
    return recno_;
}

std::string DATABASEFILE::FieldNoName(int i) const
{
    // A bad index gives an empty name and, unlike in FieldNoType, sets no error code.
    if (fields_.empty() || i < 1 || i > FieldCount()) return {};
    const unsigned char* p = fields_.data() + static_cast<std::size_t>(i) * 32;
    std::size_t n = 0;
    while (n < 11 && p[n]) ++n;
    return gbk::toUtf8(std::string_view(reinterpret_cast<const char*>(p), n));
}

std::string DATABASEFILE::FieldNoType(int i)
{
    if (fields_.empty() || i < 1 || i > FieldCount()) {
        error_ = 401;
        return {};
    }
    return std::string(1, static_cast<char>(std::toupper(fields_[static_cast<std::size_t>(i) * 32 + 11])));
}

int DATABASEFILE::FieldNoLength(int i)
{
    if (!open_) {
        SetError(102, "FieldNoLength");
        return 0;
    }
    // -1 stands for a bad index, while 0 is returned for a table that is not open.
    if (i < 1 || i > FieldCount()) return -1;
    return FieldLen(i);
}

int DATABASEFILE::FieldNoOffset(int i)
{
    if (fields_.empty() || i < 1 || i > FieldCount()) {
        error_ = 401;
        return 0;
    }
    error_ = 0;
    return offsets_[static_cast<std::size_t>(i)];
}

std::string DATABASEFILE::FieldNoString(int i)
{
    if (!open_) {
        SetError(102, "FieldNoString");
        return {};
    }
    if (i < 1 || i > FieldCount()) {
        error_ = 401;
        return {};
    }
    // Only character fields are served here; for others FieldNoText gives the raw text without
    // this check.
    if (std::toupper(fields_[static_cast<std::size_t>(i) * 32 + 11]) != 'C') {
        SetError(402, std::to_string(i));
        return {};
    }
    error_ = 0;
    // ReadFieldInfo has made sure that offset plus length stays inside the record, so the buffer
    // needs no further check.
    const std::size_t off = static_cast<std::size_t>(offsets_[static_cast<std::size_t>(i)]);
    std::size_t len = static_cast<std::size_t>(FieldLen(i));
    const char* p = reinterpret_cast<const char*>(record_.data()) + off;
    while (len > 0 && p[len - 1] == ' ') --len;
    return gbk::toUtf8(std::string_view(p, len));
}

std::string DATABASEFILE::FieldNoText(int i)
{
    if (!open_) {
        SetError(102, "FieldNoText");
        return {};
    }
    if (i < 1 || i > FieldCount()) {
        error_ = 401;
        return {};
    }
    error_ = 0;
    const std::size_t off = static_cast<std::size_t>(offsets_[static_cast<std::size_t>(i)]);
    // Only trailing spaces are cut. A right-aligned number keeps its leading ones, so "   12"
    // comes back unchanged.
    std::size_t len = static_cast<std::size_t>(FieldLen(i));
    const char* p = reinterpret_cast<const char*>(record_.data()) + off;
    while (len > 0 && p[len - 1] == ' ') --len;
    return gbk::toUtf8(std::string_view(p, len));
}

bool DATABASEFILE::LoadRecord()
{
    const int count = I32(head_ + 4);
    if (recno_ < 1 || recno_ > count) {
        // Positions before the first or after the last record show a blank record and count as
        // success, so the getters return empty text there.
        std::fill(record_.begin(), record_.end(), ' ');
        return true;
    }
    // With a header of 129 and records of 16 bytes, record 3 starts at 2 * 16 + 129 = 161. The
    // product is formed in 64 bits so that large tables do not overflow.
    const long long at = static_cast<long long>(recno_ - 1) * RecordLength() + HeaderLength();
    long long got = ReadAt(fd_, record_.data(), record_.size(), at);
    if (got < static_cast<long long>(record_.size())) {
        // Blanked before reporting, so that a partly read record is not mistaken for data.
        std::fill(record_.begin(), record_.end(), ' ');
        SetError(105, "f_loadcurrentrecnobuffer,line_543,read_" + std::to_string(got));
        return false;
    }
    return true;
}

bool DATABASEFILE::Go(int number, int origin)
{
    error_ = 0;
    long long target;
    // Origin 0 counts from the start, 1 from the current record and 2 back from the end, where
    // number 0 is the last record.
    switch (origin) {
    case 0: target = number; break;
    case 1: target = static_cast<long long>(recno_) + number; break;
    case 2: target = static_cast<long long>(I32(head_ + 4)) - number; break;
    default: target = 0; break;
    }
    if (target < -1) target = -1;
    if (target > 0x7FFFFFFF) target = 0x7FFFFFFF;
    // Going to the current position does not read the record again.
    if (target != recno_) {
        recno_ = static_cast<int>(target);
        if (open_) LoadRecord();
    }
    return error_ == 0;
}

bool DATABASEFILE::GotoTop()
{
    if (!open_) {
        SetError(102, "GotoTop");
        return false;
    }
    return Go(1, 0);
}

bool DATABASEFILE::Next()
{
    if (!open_) {
        SetError(102, "Next");
        return false;
    }
    const int count = I32(head_ + 4);
    // Standing one past the last record is normal after a loop. With 10 records the message
    // appears only when Next is called from position 12 or beyond.
    if (recno_ > count + 1)
        SetError(222, "_NEXT-" + std::to_string(recno_) + "-RECCOUNT_" + std::to_string(count));
    return Go(1, 1);
}
