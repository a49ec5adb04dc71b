// build_template --kind empty|demo --out FILE [--year N] [--admin-password-file FILE]
//
// Builds an account-set template. The administrator's password is read from
// the file given (its first line), else from the environment variable
// KARST_ADMIN_PASSWORD, else it is empty; it never appears on the command
// line, where other users of the machine could read it.
#include "database/TemplateBuilder.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    using namespace karst::database;
    TemplateOptions options;
    std::string out;
    std::string passwordFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--kind" && hasValue) {
            const std::string k = argv[++i];
            if (k == "empty")
                options.kind = TemplateKind::Empty;
            else if (k == "demo")
                options.kind = TemplateKind::Demo;
            else {
                std::cerr << "build_template: unknown kind " << k << "\n";
                return 2;
            }
        } else if (a == "--out" && hasValue) {
            out = argv[++i];
        } else if (a == "--year" && hasValue) {
            options.year = std::atoi(argv[++i]);
        } else if (a == "--admin-password-file" && hasValue) {
            passwordFile = argv[++i];
        } else {
            std::cerr << "usage: build_template --kind empty|demo --out FILE [--year N] "
                         "[--admin-password-file FILE]\n";
            return 2;
        }
    }
    if (out.empty()) {
        std::cerr << "build_template: --out is required\n";
        return 2;
    }
    if (!passwordFile.empty()) {
        std::ifstream in(passwordFile);
        if (!in) {
            std::cerr << "build_template: cannot read " << passwordFile << "\n";
            return 2;
        }
        std::getline(in, options.adminPassword);
    } else if (const char* env = std::getenv("KARST_ADMIN_PASSWORD")) {
        options.adminPassword = env;
    }
    try {
        const auto t0 = std::chrono::steady_clock::now();
        BuildTemplate(out, options);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        std::cout << "build_template: " << out << " built in " << ms << " ms\n";
    } catch (const std::exception& e) {
        std::cerr << "build_template: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
