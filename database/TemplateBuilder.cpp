// Builds an account-set file from the compiled-in schema and seed scripts.
//
// The build writes a temporary file beside the target through an engine
// session (which registers the collation the schema declares), runs every
// script inside one transaction,
// sets the administrator's password hash, stamps the file with the scripts'
// fingerprint (and its indexes with the schema's) and then renames it into
// place, so a failed or interrupted build never leaves a half-made template
// behind.
#include "database/TemplateBuilder.h"
#include "database/IndexUpkeep.h"
#include "database/Passwords.h"

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/sql/Session.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace karst::database {
namespace {

void replaceAll(std::string& s, std::string_view from, std::string_view to)
{
    for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size()))
        s.replace(pos, from.size(), to);
}

int currentYear()
{
    return YearOf(Now());
}

} // namespace

std::string ExpandSeed(std::string_view sql, int year)
{
    std::string s(sql);
    replaceAll(s, "@YEAR@", std::to_string(year));
    replaceAll(s, "@FEBEND@", IsLeapYear(year) ? "29" : "28");
    replaceAll(s, "@CR@", "\r");
    return s;
}

std::string FingerprintOf(std::initializer_list<const std::vector<Script>*> lists)
{
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](std::string_view t) {
        for (unsigned char c : t) {
            h ^= c;
            h *= 1099511628211ull;
        }
    };
    for (const auto* list : lists)
        for (const Script& s : *list) {
            mix(s.name);
            mix(s.text);
        }
    char buf[17];
    static const char* hex = "0123456789abcdef";
    for (int i = 15; i >= 0; --i, h >>= 4)
        buf[i] = hex[h & 15];
    buf[16] = 0;
    return buf;
}

// Every script, so a template built by an older program is recognised and
// rebuilt.
std::string ScriptsFingerprint()
{
    return FingerprintOf({&SchemaScripts(), &SeedScripts(), &DemoScripts()});
}

void BuildTemplate(const std::filesystem::path& file, const TemplateOptions& options)
{
    const int year = options.kind == TemplateKind::Demo ? DemoYear
                     : options.year > 0                 ? options.year
                                                        : currentYear();
    // A name of its own per build, so that two builds of the same target
    // (two server threads on first use) never write one file.
    static std::atomic<unsigned> sequence{0};
    std::filesystem::path tmp = file;
    tmp += ".building-" + std::to_string(::getpid()) + "-" + std::to_string(++sequence);
    std::error_code ec;
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path(), ec);
    auto removeTemp = [&tmp] {
        std::error_code e;
        std::filesystem::remove(tmp, e);
        std::filesystem::remove(tmp.string() + "-wal", e);
        std::filesystem::remove(tmp.string() + "-shm", e);
    };
    removeTemp();
    try {
        auto db = sql::Session::openFile(tmp);
        db->begin();
        auto run = [&](const Script& s, bool seed) {
            try {
                db->executeScript(seed ? ExpandSeed(s.text, year) : std::string(s.text));
            } catch (const std::exception& e) {
                throw std::runtime_error(s.name + ": " + e.what());
            }
        };
        for (const Script& s : SchemaScripts())
            run(s, false);
        for (const Script& s : SeedScripts())
            run(s, true);
        if (options.kind == TemplateKind::Demo)
            for (const Script& s : DemoScripts())
                run(s, true);
        db->exec("UPDATE d_LoginUser SET Password = ? WHERE eid = '00000'",
                 {Variant(HashPassword(options.adminPassword))});
        db->exec("INSERT INTO d_SystemData (SName, SValue, Memo) VALUES ('TemplateStamp', ?, '')",
                 {Variant(ScriptsFingerprint())});
        // The set's indexes are the schema's own (see IndexUpkeep.h).
        db->exec("INSERT INTO d_SystemData (SName, SValue, Memo) VALUES ('IndexStamp', ?, '')",
                 {Variant(SchemaIndexStamp())});
        db->commit();
        db->executeScript("ANALYZE");
        db.reset();   // the last connection checkpoints the log into the file
    } catch (...) {
        removeTemp();
        throw;
    }
    std::filesystem::remove(file.string() + "-wal", ec);
    std::filesystem::remove(file.string() + "-shm", ec);
    std::filesystem::rename(tmp, file);
}

std::filesystem::path EnsureTemplate(const std::filesystem::path& file, const TemplateOptions& options)
{
    if (std::filesystem::exists(file)) {
        try {
            auto db = sql::Session::openFile(file);
            const Variant stamp = db->scalar("SELECT SValue FROM d_SystemData WHERE SName = 'TemplateStamp'");
            if (!stamp.isNull() && stamp.toString() == ScriptsFingerprint())
                return file;
        } catch (const std::exception&) {
            // not a template of ours: rebuild it
        }
    }
    BuildTemplate(file, options);
    return file;
}

} // namespace karst::database
