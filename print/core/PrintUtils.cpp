// Helpers of the report library. The capital-numeral functions build a
// code string of digits and unit letters first and then spell it, so the
// zero rules stay readable.
#include "PrintUtils.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Format.h"
#include "platform/core/Gbk.h"
#include "platform/core/Host.h"
#include "platform/core/StrUtils.h"
#include "platform/core/StringList.h"
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <iostream>
#include <mutex>

namespace {

// Shared services for the report code: it turns numbers into capital numerals, tests and splits
// text, keeps key=value settings on disk and passes messages to an installed handler. Both numeral
// functions first build a code of digits and place letters, correct it, and hand it to SpellCode
// with the letter table that belongs to them. Settings pass through ReadLines and WriteLines,
// which convert between GBK on disk and UTF-8 in memory and replace the file whole. Messages meet
// in Show, which reads the handler under gHandlerMutex; that handler is the state this code keeps
// in memory between calls.
std::mutex gHandlerMutex;
TMessageHandler& Handler() {
    static TMessageHandler h;
    return h;
}

int Show(const std::string& text, int flags) {
    TMessageHandler h;
    {
        std::lock_guard lock(gHandlerMutex);
        // A copy is taken under the lock and called after it is released, so a handler that shows
        // another box or installs a new handler does not deadlock on the mutex.
        h = Handler();
    }
    const std::string caption = PrintResourceText(rsMessageCaption);
    if (h) return h(text, caption, flags);
    std::cerr << caption << ' ' << text << '\n';
    return idCancel;
}

const char* const kDigitNames[10] = {"零", "壹", "贰", "叁", "肆", "伍", "陆", "柒", "捌", "玖"};

// Digits go through kDigitNames and all other characters through `letter`; a letter the table does
// not know comes back empty and vanishes from the result.
std::string SpellCode(const std::string& code, std::string (*letter)(char)) {
    std::string out;
    for (char ch : code) {
        if (ch >= '0' && ch <= '9') out += kDigitNames[ch - '0'];
        else out += letter(ch);
    }
    return out;
}

// The letters mean something only with this table: 'Y' is 圆 here but 十万 in QuantityLetter, and 'J'
// is 角 here but 万亿 there, so a code must be spelt with the table it was built for.
std::string AmountLetter(char c) {
    switch (c) {
    case 'B': return "佰";
    case 'F': return "分";
    case 'J': return "角";
    case 'Q': return "仟";
    case 'S': return "拾";
    case 'W': return "万";
    case 'Y': return "圆";
    case 'Z': return "亿";
    default: return {};
    }
}

std::string QuantityLetter(char c) {
    switch (c) {
    case 'B': return "佰";
    case 'D': return "点";
    case 'G': return "百亿";
    case 'H': return "仟亿";
    case 'I': return "仟万";
    case 'J': return "万亿";
    case 'O': return "亿";
    case 'P': return "十亿";
    case 'Q': return "仟";
    case 'S': return "拾";
    case 'U': return "百万";
    case 'W': return "万";
    case 'Y': return "十万";
    default: return {};
    }
}

std::string RegUnicodeKey() { return "\\Software\\Microsoft\\Windows\\CurrentVersion\\RegUnicode"; }

} // namespace

std::string PrintResourceText(int id) {
    switch (id) {
    case rsPrintManagerTitle: return "云杉打印管理器 2.0";
    case rsSelectCell: return "请选择单元格!!!";
    case rsNewTableFirst: return "请新建一个表格，请将其保存，然后再执行这个操作!";
    case rsPrinterNotReady: return "当前打印机没有准备好,如果是网络打印机请检查是否有访问权限!";
    case rsPaperSizeMM: return " 宽:【%d毫米】高:【%d毫米】";
    case rsDesignerTitle: return "云杉报表设计器";
    // The total comes first and the page number second, so whoever fills the text must pass them
    // in that order.
    case rsPageOfPages: return "%d页中的第%d页";
    case rsPageTotalError: return "计算页面汇总数据时出错：%s";
    case rsExcelHelp:
        return "如果您的EXCEL不能正常启动，或者是EXCEL启动后内容不能正常显示。\n"
               "请到目录 %s 中找到导出的文件，\n"
               "用EXCEL直接打开它。";
    case rsWrongFileFormat: return "错误的文件格式,你所用的文件格式是:%x,程序要求的文件格式是:%x";
    case rsSettingWrong: return "%s你的设置有错，请修改！";
    case rsUpdateQxv: return "UPDATEQXV";
    case rsDesignerCaption: return "云杉打印管理器,当前报表名称:[%s]";
    case rsPrintJobTitle: return "QXV打印";
    case rsMessageCaption: return "云杉系统提示！";
    case rsBodyDataFile: return "\\table_m.cds";
    case rsNoQxvFile: return "没有指定配置文件*.Qxv,不能预览，请进入自定义编辑进行预览！";
    default: return {};
    }
}

// ---- text and numbers -----------------------------------------------------

bool IsNumberText(std::string_view text, bool rejectLeadingZero) {
    double v;
    if (!TryStrToFloat(text, v)) return false;
    // Rejects digit strings such as "007", which would lose their zeros as numbers; "0" alone and
    // "0.5" still pass.
    if (rejectLeadingZero && text.size() > 1 && text[0] == '0' && text.find('.') == std::string_view::npos)
        return false;
    return true;
}

bool IsDateText(std::string_view text) {
    TDateTime d;
    return TryStrToDate(text, d);
}

bool IsStarsOrBlank(std::string_view text) {
    if (text.empty()) return true;
    if (text.find_first_not_of('*') == std::string_view::npos) return true;
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Skips leading spaces and stops at the first character that is not a digit: " 12ab" gives 12,
// while "-5" and "abc" give 0.
int LeadingDigitsToInt(std::string_view text) {
    if (IsStarsOrBlank(text)) return 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    std::int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Checked after each digit, so v never exceeds INT32_MAX before the next multiplication
        // and the 64-bit sum cannot overflow; longer digit runs give INT32_MAX.
        if (v > INT32_MAX) return INT32_MAX;
    }
    return static_cast<int>(v);
}

double AmountTextToFloat(std::string_view text) {
    double v;
    if (TryStrToFloat(text, v)) return v;
    // Second try for grouped figures: "1,234.50" is read again as "1234.50". Text of three
    // characters or fewer is not retried, and what still does not parse counts as 0.
    if (text.find(',') != std::string_view::npos && text.size() > 3) {
        std::string plain;
        for (char c : text)
            if (c != ',') plain += c;
        if (TryStrToFloat(plain, v)) return v;
    }
    return 0;
}

int CharPos(char c, std::string_view text) {
    const auto p = text.find(c);
    return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

int SplitText(std::string_view text, std::vector<std::string>& list, char separator) {
    list.clear();
    if (text.empty()) return 0;
    list = SplitString(text, separator);
    return static_cast<int>(list.size());
}

int SplitText(std::string_view text, TStringList& list, char separator) {
    std::vector<std::string> parts;
    SplitText(text, parts, separator);
    // The list is emptied only after the split, so `text` may point into one of its own strings.
    list.Clear();
    for (auto& p : parts) list.Add(std::move(p));
    return list.Count();
}

std::string ReverseText(std::string_view text) {
    // Characters, not bytes, so a multi-byte character stays whole.
    std::vector<std::string_view> chars;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = 1;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0xF0) n = 4;
        else if (c >= 0xE0) n = 3;
        else if (c >= 0xC0) n = 2;
        // A character cut off at the end of the text is taken as the bytes that are left, so i
        // never passes the end.
        n = std::min(n, text.size() - i);
        chars.push_back(text.substr(i, n));
        i += n;
    }
    std::string out;
    out.reserve(text.size());
    for (auto it = chars.rbegin(); it != chars.rend(); ++it) out += *it;
    return out;
}

std::string TrimRightBlanks(std::string_view text) {
    const auto e = text.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(text.substr(0, e + 1));
}

void TrimBlanks(std::string& text) {
    const auto b = text.find_first_not_of(' ');
    if (b == std::string::npos) {
        text.clear();
        return;
    }
    const auto e = text.find_last_not_of(' ');
    text = text.substr(b, e - b + 1);
}

// In GBK a byte below 128 always ends a character, so the run of high bytes at the end starts on a
// character boundary. An even run is made of whole pairs; an odd one ends in a lead byte without
// its partner. 汉 is two high bytes and passes, its first byte alone does not.
bool EndsOnCompleteDoubleByte(std::string_view text) {
    const std::string g = gbk::isUtf8(text) ? gbk::fromUtf8(text) : std::string(text);
    int n = 0;
    for (auto it = g.rbegin(); it != g.rend() && static_cast<unsigned char>(*it) >= 128; ++it) ++n;
    return n % 2 == 0;
}

int IndexInList(std::string_view text, const std::vector<std::string>& table, int high, bool caseSensitive) {
    // `high` is the last index looked at, not a count, and is held within the table. The answer is
    // 1-based so that 0 can mean not found.
    for (int i = 0; i <= high && i < static_cast<int>(table.size()); ++i) {
        if (caseSensitive ? table[static_cast<std::size_t>(i)] == text : SameText(table[static_cast<std::size_t>(i)], text))
            return i + 1;
    }
    return 0;
}

std::string LastErrorText() { return std::strerror(errno); }

// ---- capitals ---------------------------------------------------------------

std::string AmountToCapitals(double value) {
    if (std::fabs(value) <= 1e-12) return "零元";
    const std::string sign = value < 0 ? "负" : "";
    // The cents as the amount is written in figures beside its capitals
    // ("0.00"): a half cent rounds up as the figure does, so 0.125 is
    // 壹角叁分 beside 0.13 and 1.005 is 壹圆零壹分 beside 1.01.
    std::string digits = FormatFloat("0.00", std::fabs(value));
    std::erase(digits, '.');
    // Leading zeros go but the last digit stays: "005" becomes "5", and "000", from 0.001, becomes
    // "0", which ends as 零元 further down.
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
    // Past 14 digits the unit letters run out; such amounts do not occur in
    // documents, and they are written as plain numbers rather than misspelt.
    if (digits.size() > 14 || !std::isfinite(value)) return FormatFloat("0.00", value);
    // Places from 分 upwards; above 亿 the places run 拾, 佰, 仟 again.
    static const char kUnits[] = "FJYSBQWSBQZSBQ";
    const std::size_t L = digits.size();
    std::string code;
    // For 1020.50 the digits 102050 give 1Q02S0Y5J0; the next loop drops the zeros before Y and at
    // the end, leaving 1Q02SY5J, spelt 壹仟零贰拾圆伍角.
    for (std::size_t i = 0; i < L; ++i) {
        const char d = digits[i];
        const char unit = kUnits[L - 1 - i];
        if (d != '0') {
            code += d;
            code += unit;
        } else {
            const bool prevZero = i > 0 && digits[i - 1] == '0';
            // A run of zeros is written once, but starts anew at Q and J because the zero before
            // W, Z or Y is dropped later. 100500.00 needs the second one: 1SW05BY is 壹拾万零伍佰圆.
            if (!prevZero || unit == 'Q' || unit == 'J') code += '0';
            if (unit == 'W' || unit == 'Z' || unit == 'Y') code += unit;
        }
    }
    std::string kept;
    for (std::size_t i = 0; i < code.size(); ++i) {
        if (code[i] == '0' && (i + 1 == code.size() || code[i + 1] == 'W' || code[i + 1] == 'Y' || code[i + 1] == 'Z'))
            continue;
        // A 万 right after 亿 stands for an all-zero 万 group and says
        // nothing: one hundred million is 壹亿圆, not 壹亿万圆.
        if (code[i] == 'W' && !kept.empty() && kept.back() == 'Z') continue;
        kept += code[i];
    }
    std::string out = SpellCode(kept, AmountLetter);
    if (out.empty()) return "零元";
    out = sign + out;
    // 整 closes an amount in whole 圆; one with 角 or 分 goes without it.
    if (out.find("分") == std::string::npos && out.find("角") == std::string::npos) out += "整";
    return out;
}

std::string QuantityToCapitals(double value) {
    if (value == 0) return "零";
    std::string t = FloatToStr(value);
    std::string sign;
    if (!t.empty() && t[0] == '-') {
        sign = "负";
        t.erase(0, 1);
    }
    // Numbers written with an exponent are beyond the place letters.
    if (t.find_first_of("eE") != std::string::npos) return sign + t;
    std::string ip = t, fp;
    const auto dot = t.find('.');
    if (dot != std::string::npos) {
        ip = t.substr(0, dot);
        fp = t.substr(dot + 1, 10);
    }
    // Twelve place letters and the bare units place cover 13 digits; a longer number stays in
    // figures.
    if (ip.size() > 13) return sign + t;
    static const char kPlaces[] = "SBQWYUIOPGHJ";
    // The units place has no letter, so kPlaces starts at the tens. 1020000 first becomes 1U02W0,
    // then loses its last zero, and the loop further down turns U into B because W follows: 1B02W.
    std::string code;
    for (std::size_t i = 0; i < ip.size(); ++i) {
        const char d = ip[i];
        const std::size_t place = ip.size() - 1 - i;
        if (d != '0') {
            code += d;
            if (place > 0) code += kPlaces[place - 1];
        } else if (!(i > 0 && ip[i - 1] == '0')) {
            code += '0';
        }
    }
    // A zero at the end is not spoken, but a lone one is kept so that 0.5 reads 零点伍.
    if (code.size() >= 2 && code.back() == '0') code.pop_back();
    // Within the 万 and the 亿 group only the last place written names the
    // group: 壹佰零贰万 (1020000), not 壹百万零贰万. A place letter of the
    // group becomes its plain 拾, 佰 or 仟 when a lower place of the same
    // group follows; the groups' letters are told apart, so the search
    // never crosses into the next group.
    auto follows = [&](std::size_t at, std::string_view lower) {
        return code.find_first_of(lower, at + 1) != std::string::npos;
    };
    for (std::size_t i = 0; i < code.size(); ++i) {
        char& c = code[i];
        if (c == 'Y' && follows(i, "W")) c = 'S';
        else if (c == 'U' && follows(i, "YW")) c = 'B';
        else if (c == 'I' && follows(i, "UYW")) c = 'Q';
        else if (c == 'P' && follows(i, "O")) c = 'S';
        else if (c == 'G' && follows(i, "PO")) c = 'B';
        else if (c == 'H' && follows(i, "GPO")) c = 'Q';
    }
    if (!fp.empty()) code += "D" + fp;
    return sign + SpellCode(code, QuantityLetter);
}

// Position 0 is the last decimal and 2 the units digit. With "12.34", 2 steps over the point to
// '2', 3 gives '1', and 4 lies left of the text and gives the filler.
std::string DigitOfCapitals(std::string_view valueText, int position) {
    if (position < 0 || position > 9) return {};
    const std::string s = FormatFloat("0.00", AmountTextToFloat(valueText));
    // Offset from the right end: 0 and 1 are the decimals, then the point.
    const std::size_t back = position <= 1 ? static_cast<std::size_t>(position) : static_cast<std::size_t>(position) + 1;
    if (back < s.size()) {
        const char c = s[s.size() - 1 - back];
        if (c >= '0' && c <= '9') return kDigitNames[c - '0'];
        if (c == '-') return "负";
        return {};
    }
    if (position >= 2) {
        const std::string f = ReadRegUnicode();
        return f.empty() ? kDefaultFiller : f;
    }
    return {};
}

std::string ReadRegUnicode() {
    karst::TSettingsStore store(karst::Program::Print);
    return store.ReadString(RegUnicodeKey(), "RegUnicode");
}

void WriteRegUnicode(std::string_view filler) {
    karst::TSettingsStore store(karst::Program::Print);
    store.WriteString(RegUnicodeKey(), "RegUnicode", filler);
}

// ---- bits -------------------------------------------------------------------

std::string IntToBitText(std::int32_t value) {
    std::string s(32, '0');
    const auto u = static_cast<std::uint32_t>(value);
    // The highest bit comes first: 5 gives 29 zeros and then 101, and a negative value starts with
    // 1.
    for (int i = 0; i < 32; ++i)
        if (u & (1u << (31 - i))) s[static_cast<std::size_t>(i)] = '1';
    return s;
}

std::int32_t BitTextToInt(std::string_view text) {
    std::uint32_t v = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t dist = n - 1 - i;
        // Digits to the left of the last 32 have no bit to go to and are passed over; the text is
        // expected to hold only 0 and 1.
        if (dist >= 32) continue;
        const unsigned d = static_cast<unsigned>(text[i] - '0') & 0xFFu;
        v += d << dist;
    }
    return static_cast<std::int32_t>(v);
}

bool IsBitSet(std::int32_t value, int n) {
    // Bits are counted from 1, so 5 has bits 1 and 3 set. Bit 32, the sign, is out of range here
    // and in SetBit.
    if (n < 1 || n >= 32) return false;
    return (static_cast<std::uint32_t>(value) >> (n - 1)) & 1u;
}

void SetBit(std::int32_t& value, int n, bool on) {
    if (n < 1 || n >= 32) return;
    auto u = static_cast<std::uint32_t>(value);
    const std::uint32_t m = 1u << (n - 1);
    u = on ? (u | m) : (u & ~m);
    value = static_cast<std::int32_t>(u);
}

// ---- folders, files, configuration -------------------------------------------

std::filesystem::path ModuleDir() { return karst::ProgramHome(karst::Program::Print); }
std::filesystem::path ModuleDataDir() { return ModuleDir() / "data"; }

void DeleteFolderFiles(const std::filesystem::path& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::error_code ec2;
        // Real subfolders are left alone, while a link to a folder is removed as a link without
        // touching what it points to.
        if (e.is_directory(ec2) && !e.is_symlink(ec2)) continue;
        std::filesystem::remove(e.path(), ec2);
    }
}

// Greedy match with one point of return: on a mismatch the last * takes one byte more and the
// comparison resumes after it. "aab" against "*ab" fails at the second a, lets * take the first,
// and then fits. Bytes are compared, so ? stands for one byte of a multi-byte character.
bool MatchesMask(std::string_view name, std::string_view mask) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || lower(mask[m]) == lower(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // "*.*" matches names without a dot too, as it always has.
    if (m < mask.size() && mask.substr(m) == ".*") m = mask.size();
    return m == mask.size();
}

void ListFiles(std::vector<std::string>& list, const std::filesystem::path& folder, std::string_view mask) {
    list.clear();
    const std::filesystem::path dir = folder.empty() ? ModuleDir() : folder;
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        if (MatchesMask(name, mask)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    list = std::move(names);
}

namespace {
std::filesystem::path ConfigFile(const std::filesystem::path& fileName) {
    return fileName.empty() ? ModuleDir() / "PrintFIG.CFG" : fileName;
}

// The lines of a CR LF text file in GBK, as UTF-8.
bool ReadLines(const std::filesystem::path& p, std::vector<std::string>& lines) {
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(gbk::toUtf8(line));
    }
    return true;
}

// Written to a temporary file beside it and renamed over it, so that a
// reader never sees half a file.
void WriteLines(const std::filesystem::path& p, const std::vector<std::string>& lines) {
    // The same folder keeps the rename within one file system, where it replaces the old file in
    // one step; the process id keeps two processes from sharing a temporary file.
    const auto tmp = p.parent_path() / (p.filename().string() + ".tmp" + std::to_string(::getpid()));
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        if (!f) throw EFileError("无法写入配置文件 " + p.string());
        for (const auto& l : lines) f << gbk::fromUtf8(l) << "\r\n";
        f.flush();
        if (!f) {
            std::error_code ec;
            std::filesystem::remove(tmp, ec);
            throw EFileError("无法写入配置文件 " + p.string());
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, p, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw EFileError("无法写入配置文件 " + p.string());
    }
}

// The library's own configuration file, made with its keys on first use so
// that a missing file is not reported on every print.
bool MakeDefaultConfig(const std::filesystem::path& p) {
    if (p != ModuleDir() / "PrintFIG.CFG") return false;
    try {
        std::error_code ec;
        std::filesystem::create_directories(p.parent_path(), ec);
        WriteLines(p, {"PRINTLIMIT=", "QUICKPRINTENTER=", "EnableOldExcel=", "END"});
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
} // namespace

void GetConfig(std::string_view key, const std::filesystem::path& fileName, std::string& value) {
    value.clear();
    const auto file = ConfigFile(fileName);
    std::vector<std::string> lines;
    if (!ReadLines(file, lines) && !(MakeDefaultConfig(file) && ReadLines(file, lines))) {
        ShowInfoBox("提示信息（GetConfig）配置文件" + file.string() + "打开错误");
        return;
    }
    for (const auto& raw : lines) {
        // Lines are read up to 255 bytes.
        const std::string line = gbk::leftBytes(raw, 255);
        if (line.size() >= key.size() && SameText(std::string_view(line).substr(0, key.size()), key)) {
            const auto eq = line.find('=');
            value = eq == std::string::npos ? std::string() : TrimRightBlanks(line.substr(eq + 1));
            return;
        }
    }
    // The first END is taken out and put back after the new line, which keeps it last: A=, END
    // becomes A=, KEY=, END.
    for (auto it = lines.begin(); it != lines.end(); ++it)
        if (*it == "END") {
            lines.erase(it);
            break;
        }
    lines.push_back(std::string(key) + "=");
    lines.push_back("END");
    // Asking for an unknown key therefore writes to disk and can raise EFileError; `value` is
    // already empty by then.
    WriteLines(file, lines);
}

std::string GetConfig(std::string_view key) {
    std::string v;
    GetConfig(key, {}, v);
    return v;
}

void SetConfig(std::string_view key, std::string_view value) {
    const auto file = ConfigFile({});
    std::vector<std::string> lines;
    if (!ReadLines(file, lines)) throw EFileError("无法打开配置文件 " + file.string());
    // Going backwards makes the last line of a repeated key the one that changes. A key without a
    // line is not added here; GetConfig does that.
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        const auto eq = it->find('=');
        const std::string name = eq == std::string::npos ? *it : it->substr(0, eq);
        if (SameText(name, key)) {
            *it = std::string(key) + "=" + std::string(value);
            break;
        }
    }
    WriteLines(file, lines);
}

// ---- messages -------------------------------------------------------------------

void SetMessageHandler(TMessageHandler handler) {
    // Same lock as in Show, so a handler is never copied while it is being replaced. An empty
    // handler brings back the output to stderr.
    std::lock_guard lock(gHandlerMutex);
    Handler() = std::move(handler);
}

void ShowInfoBox(const std::string& text) { Show(text, mbIconInformation); }
void ShowMsgBox(const std::string& text, int flags) { Show(text, flags); }
// Any answer but OK, including the Cancel given when no handler is installed, counts as no.
bool AskOkCancel(const std::string& text) { return Show(text, mbOkCancel | mbIconQuestion) == idOk; }
