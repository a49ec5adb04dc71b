// The account-set template: builds a new account-set file from the schema
// and seed scripts of this folder (compiled into the library), either empty
// or with the demo company. Creating an account set copies such a file.
//
// Scripts are trusted SQL of our own: they run as written, without the
// client translator. Three tokens in the seed scripts are filled in here:
// @YEAR@ (the account set's year), @FEBEND@ (last day of its February) and
// @CR@ (a carriage return, the separator of bill-number patterns).
//
// The built-in administrator (operator "00000") gets the password passed in
// the options, stored as an Argon2id hash; no password is built in.
#pragma once
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace karst::database {

enum class TemplateKind { Empty, Demo };

// The year of the demo company's books (its bills and vouchers are dated in it).
inline constexpr int DemoYear = 2026;

struct TemplateOptions {
    TemplateKind kind = TemplateKind::Empty;
    // Year of the periods of an empty template; 0 = the current year. The
    // demo always uses DemoYear.
    int year = 0;
    // Password of the built-in administrator; empty = an empty password.
    std::string adminPassword;
};

// One script of the template: its name ("schema/01_system.sql") and text.
struct Script {
    std::string name;
    std::string_view text;
};

// The scripts compiled into the library, in the order they run.
const std::vector<Script>& SchemaScripts();
const std::vector<Script>& SeedScripts();
const std::vector<Script>& DemoScripts();
// The catalog ("master") and the report-template store of the print library.
std::string_view MasterSchema();
std::string_view PrintDbSchema();

// FNV-1a over the names and texts of the scripts of the lists, as 16 hex
// digits: changes whenever one of them does.
std::string FingerprintOf(std::initializer_list<const std::vector<Script>*> lists);

// The seed text with its tokens replaced for the year.
std::string ExpandSeed(std::string_view sql, int year);

// Builds the template into `file` (replaced when it exists; written to a
// temporary file first, so a failed build leaves no half-made template).
// Raises std::runtime_error naming the script that failed.
void BuildTemplate(const std::filesystem::path& file, const TemplateOptions& options);

// Makes `file` a copy of the template when it is missing or older than this
// program's scripts; returns the path. For the server's first use.
std::filesystem::path EnsureTemplate(const std::filesystem::path& file, const TemplateOptions& options);

} // namespace karst::database
