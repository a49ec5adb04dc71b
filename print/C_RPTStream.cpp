// The template store over SQLite. Each call opens the database, does its
// work in one transaction where it writes, and closes it again, so that no
// connection is held between calls and several programs may share the file.
#include "C_RPTStream.h"
#include "print/core/LZH.h"
#include "print/core/PrintUtils.h"
#include "print/core/ReportModel.h"
#include "platform/core/DateTime.h"
#include "platform/core/Gbk.h"
#include "platform/sql/Session.h"

#include <fstream>

using karst::sql::Session;

namespace {

// Keeps report templates as compressed blobs in two tables: printqxv holds the basic style and, in
// FSetId, the number of the chosen style, while printmode holds the further styles, tied to it by
// PID. WriteRPTMode packs a stream and stores it, ReadRPTMode unpacks it again, and both make the
// style they handle the chosen one. These two and BasicStyleIsMade turn the report name into its
// key themselves; ReadPTmodeID, GetBriefList, SetStyleChoice and StyleCount bind the name as
// given, so callers must pass them the key. Database errors end inside the methods and come back
// as a return value.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS printqxv (ID INTEGER PRIMARY KEY AUTOINCREMENT, FNames TEXT COLLATE CHS, "
    "FStream BLOB, FMemo TEXT COLLATE CHS, FSetId INTEGER NOT NULL DEFAULT 0);"
    "CREATE INDEX IF NOT EXISTS printqxv_names ON printqxv (FNames);"
    "CREATE TABLE IF NOT EXISTS printmode (PID INTEGER NOT NULL, Fnames TEXT COLLATE CHS, "
    "FtypeID INTEGER NOT NULL, FStream BLOB, FMemo TEXT COLLATE CHS);"
    "CREATE INDEX IF NOT EXISTS printmode_pid ON printmode (PID, FtypeID)";

// Every statement of the schema says IF NOT EXISTS, so running it at each opening creates a new
// store and leaves an existing one alone. The caller owns the session, which ends with the
// caller's scope.
std::unique_ptr<Session> OpenStore(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    auto s = Session::openFile(file);
    s->executeScript(kSchema);
    return s;
}

// A description handed back in its list form ("3:说明") is stored without
// the style number; a colon the operator typed inside a description
// ("月报:A4横向") is part of it and stays.
std::string StripMemo(const std::string& memo) {
    // Both the digits and the colon right after them are needed: "2024" and "2024年" stay whole,
    // while "12:" becomes an empty description.
    std::size_t digits = 0;
    while (digits < memo.size() && memo[digits] >= '0' && memo[digits] <= '9') ++digits;
    return digits > 0 && digits < memo.size() && memo[digits] == ':' ? memo.substr(digits + 1) : memo;
}

Bytes Compress(TMemoryStream& stream) {
    TMemoryStream packed;
    CompressStream(stream, packed);
    return packed.Data();
}

void Decompress(const Variant& blob, TMemoryStream& out) {
    out.Clear();
    // A missing blob is raised as an error, so ReadRPTMode reports it with a message and does not
    // treat the style as not stored.
    if (blob.isEmptyOrNull()) throw ElzhException("模板数据为空");
    const Bytes data = DecompressBytes(blob.toBytes());
    out.Write(data.data(), data.size());
    out.SetPosition(0);
}

// List texts count from 1 while style numbers count from 0: style 2 with memo "窄版" gives "3:窄版".
// StyleOfListText takes the one off again.
std::string ListText(int typeId, const std::string& memo) { return std::to_string(typeId + 1) + ":" + memo; }

} // namespace

// The folder, the extension and a two-digit ending are removed before the new ending is added. For
// "rpt/单据12.QXV" and extension "KTX" the base is "单据": index 0 gives "单据.KTX", index 2 gives
// "单据03.KTX".
std::string MakeTemplateFileName(const std::string& name, const std::string& extension, int index) {
    const auto sep = name.find_last_of("/\\");
    std::string base = sep == std::string::npos ? name : name.substr(sep + 1);
    // Only the last dot starts the extension, so "a.b.QXV" keeps "a.b".
    if (const auto dot = base.rfind('.'); dot != std::string::npos) base.erase(dot);
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    // A single final digit is part of the name and stays. The length limit also applies only
    // inside this branch; a long name without two final digits is not cut.
    if (base.size() >= 2 && isDigit(base[base.size() - 1]) && isDigit(base[base.size() - 2])) {
        // A long base is cut to 63 GBK bytes, never inside a character.
        if (gbk::byteLength(base) > 64) base = gbk::leftBytes(base, 63);
        // Drop the last two characters (whatever the cut left there).
        for (int k = 0; k < 2 && !base.empty(); ++k) {
            // Bytes of the form 10xxxxxx continue a UTF-8 character. Stepping back over them finds
            // its first byte, so a Chinese character of three bytes is erased whole.
            std::size_t p = base.size() - 1;
            while (p > 0 && (static_cast<unsigned char>(base[p]) & 0xC0) == 0x80) --p;
            base.erase(p);
        }
    }
    if (index == 0) return base + "." + extension;
    char num[16];
    // The precision pads to at least two digits; an index of 99 or more gives three or more.
    std::snprintf(num, sizeof num, "%.2d", index + 1);
    return base + num + "." + extension;
}

// Since the old extension is dropped, "x.QXV" and plain "x" lead to the same report.
std::string TemplateKey(const std::string& name) { return MakeTemplateFileName(name, "KTX", 0); }

int StyleOfListText(const std::string& text) {
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon == 0) return -1;
    int n = 0;
    for (std::size_t i = 0; i < colon; ++i) {
        // The limit is tested before the multiplication, so n never exceeds 1000 * 10 + 9 = 10009
        // and cannot overflow, however many digits the text has.
        if (text[i] < '0' || text[i] > '9' || n > 1000) return -1;
        n = n * 10 + (text[i] - '0');
    }
    // A text numbered 0 also ends up as -1, the same answer as for a text without a number.
    return n - 1;
}

TRptModeFile::TRptModeFile(std::filesystem::path databaseFile)
    : file_(databaseFile.empty() ? ModuleDataDir() / "PrintDB.mdb" : std::move(databaseFile)) {}

bool TRptModeFile::WriteRPTMode(int modeId, const std::string& name, const std::string& memo, TMemoryStream& stream) {
    try {
        // Memo and blob are prepared before the database is opened, so a failure in packing leaves
        // the store untouched.
        const std::string storedMemo = StripMemo(memo);
        const Bytes packed = Compress(stream);
        CurrentStyle = modeId;
        const std::string key = TemplateKey(name);
        auto db = OpenStore(file_);
        karst::sql::Transaction tr(*db);
        // FNames has no unique index. Ordering by ID settles on the oldest row if a name occurs
        // twice, and the other lookups use the same order, so they agree on the report.
        const Variant id = db->scalar("SELECT ID FROM printqxv WHERE FNames = ? ORDER BY ID", {Variant(key)});
        // Saving the basic style also sets FSetId to 0, which makes it the style the report prints
        // with.
        if (modeId == 0) {
            if (id.isNull())
                db->exec("INSERT INTO printqxv (FNames, FStream, FMemo, FSetId) VALUES (?, ?, ?, 0)",
                         {Variant(key), Variant(packed), Variant(storedMemo)});
            else
                db->exec("UPDATE printqxv SET FStream = ?, FMemo = ?, FSetId = 0 WHERE ID = ?",
                         {Variant(packed), Variant(storedMemo), id});
        } else {
            if (id.isNull()) {
                // Ending the transaction first means that it is not held open while the message
                // box waits for the operator.
                tr.rollback();
                ShowMsgBox("现在你还没有保存基本样式,请先保存为基本样式。", mbIconError);
                return false;
            }
            ReportID = static_cast<int>(id.asInt());
            // The choice and the style's row change in the same transaction, so FSetId is not
            // committed without the template it points to.
            db->exec("UPDATE printqxv SET FSetId = ? WHERE ID = ?", {Variant(modeId), id});
            // printmode declares no key of its own, so SQLite's built-in rowid identifies the row
            // to update.
            const Variant row = db->scalar("SELECT rowid FROM printmode WHERE PID = ? AND FtypeID = ?", {id, Variant(modeId)});
            if (row.isNull())
                db->exec("INSERT INTO printmode (PID, Fnames, FtypeID, FStream, FMemo) VALUES (?, ?, ?, ?, ?)",
                         {id, Variant(name), Variant(modeId), Variant(packed), Variant(storedMemo)});
            else
                db->exec("UPDATE printmode SET FStream = ?, FMemo = ?, FtypeID = ? WHERE rowid = ?",
                         {Variant(packed), Variant(storedMemo), Variant(modeId), row});
        }
        tr.commit();
        return true;
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("WriteRPTMode Error!") + e.what());
        return false;
    }
}

// With FSetId 3 and styles 1, 2 and 4 stored the answer is 2; with only style 4 stored it is 0. A
// database error also gives -1, but after a message.
int TRptModeFile::ReadPTmodeID(const std::string& name) {
    try {
        auto db = OpenStore(file_);
        const auto rs = db->query("SELECT ID, FSetId FROM printqxv WHERE FNames = ? ORDER BY ID", {Variant(name)});
        if (rs.empty()) return -1;
        const Variant id = rs.value(0, "ID");
        const int chosen = static_cast<int>(rs.value(0, "FSetId").asInt());
        if (chosen <= 0) return 0;
        // The chosen style when it is stored, else the nearest stored one
        // below it: a gap in the style numbers never yields an empty template.
        const Variant best =
            db->scalar("SELECT MAX(FtypeID) FROM printmode WHERE PID = ? AND FtypeID <= ? AND FtypeID > 0", {id, Variant(chosen)});
        return best.isNull() ? 0 : static_cast<int>(best.asInt());
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("ReadPTmodeID ：") + e.what());
        return -1;
    }
}

bool TRptModeFile::ReadRPTMode(int& modeId, const std::string& name, TMemoryStream& stream, std::vector<std::string>* styles) {
    // Cleared first, so that NotStored() speaks of this call alone and a read error is not taken
    // for a missing report.
    notStored_ = false;
    try {
        if (styles) {
            styles->clear();
            // The basic entry goes in before any lookup, so the list has it even when the report
            // is unknown.
            styles->push_back("1:基本样式");
        }
        const std::string key = TemplateKey(name);
        auto db = OpenStore(file_);
        const auto head = db->query("SELECT ID, FStream, FSetId FROM printqxv WHERE FNames = ? ORDER BY ID", {Variant(key)});
        if (head.empty()) {
            notStored_ = true;
            return false;
        }
        const Variant id = head.value(0, "ID");
        const auto modes = db->query("SELECT FtypeID, FMemo, FStream FROM printmode WHERE PID = ? ORDER BY FtypeID", {id});
        bool found = false;
        // The template is unpacked into a buffer of its own; the caller's stream keeps its content
        // until nothing before it can fail any more.
        TMemoryStream read;
        if (modeId == 0) {
            Decompress(head.value(0, "FStream"), read);
            found = true;
        }
        // The loop runs through all rows even after a hit because it also builds the style list.
        // The found flag keeps a later row from being written on top of a template already read.
        for (std::size_t r = 0; r < modes.rowCount(); ++r) {
            const int type = static_cast<int>(modes.value(r, "FtypeID").asInt());
            if (styles) styles->push_back(ListText(type, modes.value(r, "FMemo").isNull() ? std::string() : modes.value(r, "FMemo").asString()));
            if (!found && type == modeId) {
                Decompress(modes.value(r, "FStream"), read);
                found = true;
            }
        }
        if (!found) {
            // A style that is not stored is not read, and the report keeps
            // the style it prints with.
            notStored_ = true;
            return false;
        }
        // Nothing is written when the style is already the chosen one. The update comes before the
        // caller's stream is filled, so an error here leaves that stream as it was.
        if (static_cast<int>(head.value(0, "FSetId").asInt()) != modeId)
            db->exec("UPDATE printqxv SET FSetId = ? WHERE ID = ?", {Variant(modeId), id});
        stream.Clear();
        stream.Write(read.Memory(), read.Size());
        stream.SetPosition(0);
        return true;
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("ReadRPTMode 读取数据出错，请重试一次...") + e.what());
        return false;
    }
}

bool TRptModeFile::GetBriefList(const std::string& name, std::vector<std::string>& items) {
    items.clear();
    items.push_back("1:基本样式");
    try {
        auto db = OpenStore(file_);
        const auto head = db->query("SELECT ID, FSetId FROM printqxv WHERE FNames = ? ORDER BY ID", {Variant(name)});
        // False also stands for a report with only its basic style and for a database error; items
        // holds the basic entry in each case.
        if (head.empty()) return false;
        // This is the choice as recorded, without a check that the style exists; ReadPTmodeID is
        // the method that falls back to a stored one.
        CurrentStyle = static_cast<int>(head.value(0, "FSetId").asInt());
        ReportID = static_cast<int>(head.value(0, "ID").asInt());
        const auto modes = db->query("SELECT FtypeID, FMemo FROM printmode WHERE PID = ? ORDER BY FtypeID", {head.value(0, "ID")});
        for (std::size_t r = 0; r < modes.rowCount(); ++r)
            items.push_back(ListText(static_cast<int>(modes.value(r, "FtypeID").asInt()),
                                     modes.value(r, "FMemo").isNull() ? std::string() : modes.value(r, "FMemo").asString()));
        return modes.rowCount() > 0;
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("GetBriefList :") + e.what());
        return false;
    }
}

bool TRptModeFile::SetStyleChoice(const std::string& name, int style) {
    try {
        auto db = OpenStore(file_);
        // The style is not checked against printmode, and a name that matches no row still counts
        // as success: true means only that the statement ran.
        db->exec("UPDATE printqxv SET FSetId = ? WHERE FNames = ?", {Variant(style), Variant(name)});
        return true;
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("SetStyleChoice ：") + e.what());
        return false;
    }
}

int TRptModeFile::StyleCount(const std::string& name) {
    try {
        auto db = OpenStore(file_);
        const Variant id = db->scalar("SELECT ID FROM printqxv WHERE FNames = ? ORDER BY ID", {Variant(name)});
        if (id.isNull()) return 0;
        // Besides counting, the call leaves the report's row number in ReportID; for an unknown
        // report the old value stays.
        ReportID = static_cast<int>(id.asInt());
        return static_cast<int>(db->scalar("SELECT COUNT(*) FROM printmode WHERE PID = ?", {id}).asInt());
    } catch (...) {
        // Errors give 0 without a message, unlike in the methods that show a box.
        return 0;
    }
}

bool TRptModeFile::BasicStyleIsMade(const std::string& name) {
    try {
        auto db = OpenStore(file_);
        const Variant memo = db->scalar("SELECT FMemo FROM printqxv WHERE FNames = ? ORDER BY ID", {Variant(TemplateKey(name))});
        // The comparison is exact. WriteRPTMode stores MadeStyleMemo unchanged because it has no
        // leading number to strip, and a NULL memo counts as designed.
        return !memo.isNull() && memo.asString() == MadeStyleMemo;
    } catch (const std::exception&) {
        return false;
    }
}

int ImportOldTemplates() {
    // The same text serves as the configuration entry that marks the import as done and as the
    // name of the folder holding the old files.
    const std::string key = PrintResourceText(rsUpdateQxv);
    if (!GetConfig(key).empty()) return 0;
    // The mark that the import ran must be kept, or every later call would
    // import the files again over the operator's edits: without a writable
    // configuration file nothing is imported.
    {
        const auto cfg = ModuleDir() / "PrintFIG.CFG";
        std::error_code ec;
        // The file has to exist already, because opening it for append below would create a
        // missing one. Append mode tests write access without changing the content.
        if (!std::filesystem::is_regular_file(cfg, ec)) return 0;
        std::ofstream probe(cfg, std::ios::binary | std::ios::app);
        if (!probe) return 0;
    }
    int stored = 0;
    try {
        std::vector<std::string> files;
        const auto folder = ModuleDataDir() / key;
        ListFiles(files, folder, "*.QXV");
        TRptModeFile store;
        const std::string memo = "更新时间－" + FormatDateTime("yyyy-mm-dd", Date());
        for (const auto& f : files) {
            // Model and stream are new for each file, so nothing of a damaged one carries over
            // into the next.
            TReportModel model;
            TMemoryStream stream;
            // A damaged file is refused alone: the others are still
            // imported and the import is marked done.
            bool ok = false;
            std::string why;
            try {
                ok = model.LoadFromFile(folder / f) && model.SaveToStream(stream, 0xAB65);
            } catch (const std::exception& e) {
                why = e.what();
            }
            // WriteRPTMode catches its own errors and shows its own message, so a failed store
            // arrives here as false with why still empty.
            if (ok) ok = store.WriteRPTMode(0, f, memo, stream);
            if (!ok) ShowInfoBox("升级文件:" + (folder / f).string() + ",出错了" + (why.empty() ? std::to_string(errno) : why) + "。");
            else ++stored;
        }
        // Reached even when single files failed, so those are not tried again. An exception that
        // leaves the loop or the listing skips the mark, and the next call starts over.
        SetConfig(key, "TRUE");
    } catch (const std::exception& e) {
        ShowInfoBox(std::string("文件格式不正确，") + e.what());
    }
    return stored;
}
