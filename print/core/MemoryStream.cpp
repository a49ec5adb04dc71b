// File helpers of TMemoryStream.
#include "MemoryStream.h"
#include "platform/core/Exceptions.h"
#include <fstream>

// Moves the whole stream to or from a disk file in one piece: a load replaces the buffer and
// rewinds, a save writes the buffer whatever the position.
void TMemoryStream::LoadFromFile(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) throw EFileError("无法打开文件 " + path.string());
    f.seekg(0, std::ios::end);
    const std::streamoff size = f.tellg();
    if (size < 0) throw EFileError("无法读取文件 " + path.string());
    f.seekg(0, std::ios::beg);
    Bytes data(static_cast<std::size_t>(size));
    if (size > 0 && !f.read(reinterpret_cast<char*>(data.data()), size))
        throw EFileError("无法读取文件 " + path.string());
    // Reached only after a full read, so a failed load keeps the old bytes and position.
    data_ = std::move(data);
    pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::filesystem::path& path) const {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) throw EFileError("无法创建文件 " + path.string());
    if (!data_.empty()) f.write(reinterpret_cast<const char*>(data_.data()), static_cast<std::streamsize>(data_.size()));
    // Pushes buffered bytes out so the test below sees a failed write.
    f.flush();
    if (!f) throw EFileError("无法写入文件 " + path.string());
}
