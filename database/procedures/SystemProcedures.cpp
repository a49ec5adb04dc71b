// Short messages between operators, the duplicate rules of the base records
// and the switch hook of the options dialog. Values from the client are
// always bound, never pasted into SQL.
//
// Messages live in d_ShortMessage: Status 0 unread, 1 read; a side that
// deletes a message only hides it from itself (PDeleted, RDeleted), and the
// row goes when both sides have deleted it, with its attachment when no
// other message points at it. Attachments are d_File rows of Kind "Message".
#include "SystemProcedures.h"
#include "ProcedureValues.h"

#include "platform/core/DateTime.h"
#include "platform/core/Format.h"
#include "platform/core/StrUtils.h"
#include "platform/sql/Session.h"

#include <string>

using namespace karst::sql;

namespace karst::database {
namespace {

bool isOperator(Session& s, const std::string& eid)
{
    return !s.scalar("select 1 from d_LoginUser where eid = ?", {Variant(eid)}).isEmptyOrNull();
}

// LIKE pattern that finds the text anywhere, with the pattern characters
// of the text taken literally (escape character '!').
std::string containsPattern(const std::string& t)
{
    std::string p = "%";
    for (char ch : t) {
        if (ch == '%' || ch == '_' || ch == '[' || ch == '!')
            p += '!';
        p += ch;
    }
    return p + "%";
}

// The columns every message query returns, in the client's order.
const char* const MessageSelect =
    "select m.Id, m.PEid,"
    " coalesce(pe.FullName, case when m.PEid = '00000' then '系统管理员' else '' end) as PFullName,"
    " m.REid,"
    " coalesce(re.FullName, case when m.REid = '00000' then '系统管理员' else '' end) as RFullName,"
    " m.SendTime, m.Data, m.FileId, coalesce(f.FileName1, '') as FileName1, m.Status"
    " from d_ShortMessage m"
    " left join d_Employee pe on pe.Id = m.PEid"
    " left join d_Employee re on re.Id = m.REid"
    " left join d_File f on f.Rec = m.FileId and m.FileId <> 0 and f.Kind = 'Message'";

std::vector<Column> messageColumns()
{
    return {{"Id", DataType::Integer},         {"PEid", DataType::String, 50},
            {"PFullName", DataType::String, 50}, {"REid", DataType::String, 50},
            {"RFullName", DataType::String, 50}, {"SendTime", DataType::DateTime},
            {"Data", DataType::String, 2000},  {"FileId", DataType::Integer},
            {"FileName1", DataType::String, 255}, {"Status", DataType::Integer}};
}

// Removes a message both sides have deleted, and its attachment when no
// other message uses it.
void purgeIfGone(Session& s, long long id)
{
    const Variant fileId =
        s.scalar("select FileId from d_ShortMessage where Id = ? and PDeleted = 1 and RDeleted = 1", {Variant(id)});
    if (fileId.isEmptyOrNull())
        return;
    s.exec("delete from d_ShortMessage where Id = ?", {Variant(id)});
    const long long file = procInt(fileId);
    if (file != 0 && s.scalar("select 1 from d_ShortMessage where FileId = ?", {Variant(file)}).isEmptyOrNull())
        s.exec("delete from d_File where Rec = ? and Kind = 'Message'", {Variant(file)});
}

} // namespace

void RegisterSystemProcedures(ProcedureRegistry& r)
{
    // The operators a message can go to: every operator but the one asking.
    r.add({"d_GetLoginUser",
           {{"@CurrEid", DataType::String, 50}},
           {{"FullName", DataType::String, 50}, {"Eid", DataType::String, 50}},
           [](ProcCall& c) {
               c.setResult(c.session().query(
                   "select coalesce(e.FullName, case when u.eid = '00000' then '系统管理员' else u.eUserCode end)"
                   " as FullName, u.eid as Eid"
                   " from d_LoginUser u left join d_Employee e on e.Id = u.eid"
                   " where u.eid <> ? order by u.eid",
                   {Variant(Trim(procTextUntrimmed(c["@CurrEid"])))}));
               return 0;
           }});

    // G: unread messages to @Eid; H: the conversation of @Eid with @PREid;
    // A: what @Eid sent or received between the dates whose text holds @Data.
    r.add({"d_GetShortMessages",
           {{"@Kind", DataType::String, 1},
            {"@Eid", DataType::String, 50},
            {"@PREid", DataType::String, 50, ParamDirection::Input, Variant("")},
            {"@DateBegin", DataType::String, 20, ParamDirection::Input, Variant("")},
            {"@DateEnd", DataType::String, 20, ParamDirection::Input, Variant("")},
            {"@Data", DataType::String, 2000, ParamDirection::Input, Variant("")}},
           messageColumns(),
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string kind = UpperCase(Trim(procTextUntrimmed(c["@Kind"])));
               const Variant eid(Trim(procTextUntrimmed(c["@Eid"])));
               std::string sql = MessageSelect;
               std::vector<Variant> args;
               if (kind == "G") {
                   sql += " where m.REid = ? and m.Status = 0 and m.RDeleted = 0";
                   args = {eid};
               } else if (kind == "H") {
                   const Variant partner(Trim(procTextUntrimmed(c["@PREid"])));
                   sql += " where (m.PEid = ? and m.REid = ? and m.PDeleted = 0)"
                          " or (m.PEid = ? and m.REid = ? and m.RDeleted = 0)";
                   args = {eid, partner, partner, eid};
               } else if (kind == "A") {
                   sql += " where ((m.PEid = ? and m.PDeleted = 0) or (m.REid = ? and m.RDeleted = 0))";
                   args = {eid, eid};
                   const std::string begin = Trim(procTextUntrimmed(c["@DateBegin"]));
                   const std::string end = Trim(procTextUntrimmed(c["@DateEnd"]));
                   const std::string data = procTextUntrimmed(c["@Data"]);
                   if (!begin.empty()) {
                       sql += " and m.SendTime >= ?";
                       args.emplace_back(begin.substr(0, 10));
                   }
                   if (!end.empty()) {
                       // the whole last day
                       sql += " and m.SendTime < ?";
                       args.emplace_back(end.substr(0, 10) + "~");
                   }
                   if (!Trim(data).empty()) {
                       sql += " and m.Data like ? escape '!'";
                       args.emplace_back(containsPattern(Trim(data)));
                   }
               } else {
                   throw SqlError("d_GetShortMessages: unknown kind '" + kind + "'.");
               }
               sql += " order by m.SendTime, m.Id";
               c.setResult(s.query(sql, args));
               return 0;
           }});

    // R: @Eid has read message @Id; D: @Eid deletes it from its own view.
    r.add({"d_ModifyShortMsg",
           {{"@cKind", DataType::String, 1}, {"@Eid", DataType::String, 50}, {"@Id", DataType::Integer}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string kind = UpperCase(Trim(procTextUntrimmed(c["@cKind"])));
               const Variant eid(Trim(procTextUntrimmed(c["@Eid"])));
               const Variant id(procInt(c["@Id"]));
               if (kind == "R") {
                   s.exec("update d_ShortMessage set Status = 1 where Id = ? and REid = ?", {id, eid});
               } else if (kind == "D") {
                   s.exec("update d_ShortMessage set PDeleted = 1 where Id = ? and PEid = ?", {id, eid});
                   s.exec("update d_ShortMessage set RDeleted = 1 where Id = ? and REid = ?", {id, eid});
                   purgeIfGone(s, procInt(id));
               } else {
                   throw SqlError("d_ModifyShortMsg: unknown kind '" + kind + "'.");
               }
               return 0;
           }});

    // One message from @PEid to @REid; the send time is the server's.
    r.add({"d_WriteShortMessage",
           {{"@PEid", DataType::String, 50},
            {"@REid", DataType::String, 50},
            {"@Data", DataType::String, 2000, ParamDirection::Input, Variant("")},
            {"@Kind", DataType::String, 1, ParamDirection::Input, Variant("")},
            {"@Status", DataType::Integer, 0, ParamDirection::Input, Variant(0)},
            {"@FileId", DataType::Integer, 0, ParamDirection::Input, Variant(0)}},
           {},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string from = Trim(procTextUntrimmed(c["@PEid"]));
               const std::string to = Trim(procTextUntrimmed(c["@REid"]));
               if (!isOperator(s, from))
                   throw SqlError("发送人不是本账套的操作员！");
               if (!isOperator(s, to))
                   throw SqlError("接收人不是本账套的操作员！");
               const long long fileId = procInt(c["@FileId"]);
               if (fileId != 0) {
                   const ResultSet f =
                       s.query("select Id, File1 from d_File where Rec = ? and Kind = 'Message'", {Variant(fileId)});
                   if (f.empty())
                       throw SqlError("短消息的附件不存在！");
                   // An attachment goes with the messages of the operator who
                   // stored it (the server records him as its Id); one that
                   // records no one, with those of its first sender.
                   const std::string storer = Trim(procText(f.value(0, "Id")));
                   if (storer.empty() ? !s.scalar("select 1 from d_ShortMessage where FileId = ? and PEid <> ?",
                                                  {Variant(fileId), Variant(from)})
                                             .isEmptyOrNull()
                                      : storer != from)
                       throw SqlError("只能发送本人保存的附件！");
                   const Variant data = f.value(0, "File1");
                   const long long size = data.isEmptyOrNull() ? 0 : static_cast<long long>(data.toBytes().size());
                   if (size > MessageAttachmentLimit)
                       throw SqlError("附件大小超过限制！");
               }
               s.exec("insert into d_ShortMessage (PEid, REid, SendTime, Data, Kind, Status, FileId)"
                      " values (?, ?, ?, ?, ?, 0, ?)",
                      {Variant(from), Variant(to), Variant(FormatDateTime("yyyy-mm-dd hh:nn:ss", Now())),
                       Variant(procTextUntrimmed(c["@Data"])), Variant(procTextUntrimmed(c["@Kind"])), Variant(fileId)});
               return 0;
           }});

    // The attached file @Rec: its name and content. A message's attachment
    // only for the operator @Eid who stored it or who sent or received a
    // message with it (and has not deleted that): no row for anyone else.
    // Client texts never read an attachment's content.
    r.add({"d_GetFile",
           {{"@Eid", DataType::String, 50}, {"@Rec", DataType::Integer}},
           {{"FileName1", DataType::String, 255}, {"File1", DataType::Blob}},
           [](ProcCall& c) {
               const Variant eid(Trim(procTextUntrimmed(c["@Eid"])));
               if (eid.toString().empty())
                   throw SqlError("d_GetFile: no operator given.");
               c.setResult(c.session().query(
                   "select f.FileName1, f.File1 from d_File f where f.Rec = ? and (f.Kind <> 'Message' or f.Id = ? or exists"
                   " (select 1 from d_ShortMessage m where m.FileId = f.Rec and"
                   " ((m.PEid = ? and m.PDeleted = 0) or (m.REid = ? and m.RDeleted = 0))))",
                   {Variant(procInt(c["@Rec"])), eid, eid, eid}));
               return 0;
           }});

    // The number of unread messages of @Eid.
    r.add({"d_HasNewMessages",
           {{"@Eid", DataType::String, 50}, {"@MsgNum", DataType::Integer, 0, ParamDirection::InputOutput}},
           {},
           [](ProcCall& c) {
               c.set("@MsgNum",
                     Variant(procInt(c.session().scalar(
                         "select count(*) from d_ShortMessage where REid = ? and Status = 0 and RDeleted = 0",
                         {Variant(Trim(procTextUntrimmed(c["@Eid"])))}))));
               return 0;
           }});

    // R: the rules (sNo 0..6, Kind 0..2); W: rule @lMode for kind @cPubLib.
    r.add({"d_GetBasicConfig",
           {{"@cPubLib", DataType::String, 10, ParamDirection::Input, Variant("")},
            {"@cMode", DataType::String, 1},
            {"@lMode", DataType::Integer, 0, ParamDirection::Input, Variant(0)},
            {"@TypeID", DataType::String, 50, ParamDirection::Input, Variant("")},
            {"@UserCode", DataType::String, 50, ParamDirection::Input, Variant("")},
            {"@FullName", DataType::String, 100, ParamDirection::Input, Variant("")}},
           {{"sNo", DataType::Integer}, {"Kind", DataType::Integer}},
           [](ProcCall& c) {
               Session& s = c.session();
               const std::string mode = UpperCase(Trim(procTextUntrimmed(c["@cMode"])));
               if (mode == "R") {
                   c.setResult(s.query("select sNo, Kind from d_BasicConfig order by sNo"));
                   return 0;
               }
               if (mode != "W")
                   throw SqlError("d_GetBasicConfig: unknown mode '" + mode + "'.");
               const std::string kindText = Trim(procTextUntrimmed(c["@cPubLib"]));
               const long long kind = StrToInt64Def(kindText, -1);
               const long long rule = procInt(c["@lMode"]);
               if (kind < 0 || kind > 6)
                   throw SqlError("d_GetBasicConfig: no base-record kind '" + kindText + "'.");
               if (rule < 0 || rule > 2 || (kind == 0 && rule == 1))
                   throw SqlError("d_GetBasicConfig: rule " + IntToStr(static_cast<int>(rule)) +
                                  " is not allowed for this kind.");
               if (s.exec("update d_BasicConfig set Kind = ? where sNo = ?", {Variant(rule), Variant(kind)}) == 0)
                   s.exec("insert into d_BasicConfig (sNo, Kind) values (?, ?)", {Variant(kind), Variant(rule)});
               return 0;
           }});

    // Called after the options dialog wrote the switches: every switch is
    // read where it is used, so nothing needs to be derived here; the
    // switches are checked to be 0 or 1.
    r.add({"d_ExecSetSystemCon", {}, {}, [](ProcCall& c) {
               c.session().exec("update d_SystemCon set Stats = 1 where Stats <> 0 and Stats <> 1");
               return 0;
           }});
}

namespace {
const bool registered = [] {
    RegisterSystemProcedures(ProcedureRegistry::global());
    return true;
}();
} // namespace

} // namespace karst::database
