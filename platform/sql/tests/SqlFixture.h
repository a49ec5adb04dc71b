// Shared pieces of the SQL layer's tests: a temporary server home that is
// removed afterwards, and a session on it with a small schema.
#pragma once
#include "platform/sql/Session.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace karst::sql::testing {

class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "karst_sql_XXXXXX").string();
        char* p = mkdtemp(tmpl.data());
        if (!p)
            throw std::runtime_error("mkdtemp failed");
        path_ = p;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A server home with an account set "Demo" made from a template that holds
// the given schema script.
struct HomeFixture {
    TempDir dir;
    std::filesystem::path templateFile;

    explicit HomeFixture(const std::string& schema = {})
    {
        templateFile = dir.path() / "template.db";
        {
            auto s = Session::openFile(templateFile);
            if (!schema.empty())
                s->executeScript("BEGIN;" + schema + ";COMMIT;");
        }
        ServerHome home(dir.path() / "home");
        if (!schema.empty())
            home.createFromTemplate("Demo", templateFile);
    }
    std::filesystem::path home() const { return dir.path() / "home"; }
    std::unique_ptr<Session> session(std::string_view db = "Demo", SessionOptions o = {}) const
    {
        auto s = std::make_unique<Session>(home(), o);
        s->ChangeDB(db);
        return s;
    }
};

} // namespace karst::sql::testing
