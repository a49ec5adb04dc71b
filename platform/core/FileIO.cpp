/*
 * Loads a file into a string, replaces a file's contents, and cuts a foreign file name down to its
 * bare last part. The functions share no state and can be called in any order. A failed read shows
 * in the return value, a failed write as EFileError after the temporary file is unlinked.
 */
#include "FileIO.h"

#include "Exceptions.h"
#include "StrUtils.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace karst {

bool ReadWholeFile(const std::filesystem::path& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

void WriteWholeFile(const std::filesystem::path& path, std::string_view data, bool ownerOnly)
{
    std::error_code ec;
    // The error code is not checked: a folder that could not be made shows up as a failed open
    // just below.
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    std::filesystem::path tmp = path;
    tmp += ".tmp" + std::to_string(::getpid());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, ownerOnly ? 0600 : 0644);
    if (fd < 0)
        throw EFileError("Cannot create file \"" + path.string() + "\". " + std::strerror(errno));
    size_t done = 0;
    while (done < data.size()) {
        // A write may take only part of the data, hence the loop, and an interrupted one is
        // repeated.
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved first, because close and unlink may change errno.
            const int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            throw EFileError("Cannot write file \"" + path.string() + "\". " + std::strerror(err));
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw EFileError("Cannot write file \"" + path.string() + "\". " + std::strerror(err));
    }
    if (ownerOnly)
        ::chmod(path.c_str(), 0600);
}

std::string BareFileName(std::string_view name, std::string_view fallback)
{
    const auto slash = name.find_last_of("/\\");
    if (slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    std::string clean;
    // The cast keeps UTF-8 bytes from 0x80 up, which a signed char would make negative.
    for (char ch : name)
        if (static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F && ch != ':')
            clean += ch;
    clean = Trim(clean);
    while (!clean.empty() && clean.front() == '.')
        clean.erase(0, 1);
    // "docs/.." ends up empty and gives the fallback.
    return clean.empty() ? std::string(fallback) : clean;
}

} // namespace karst
