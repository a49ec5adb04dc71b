// TMemoryStream: the growable byte buffer with a position that the report
// library reads and writes its templates, pages and compressed blobs
// through. Reading past the end returns fewer bytes; writing past the end
// grows the buffer.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(Bytes data) : data_(std::move(data)) {}

    std::size_t Size() const { return data_.size(); }
    std::size_t Position() const { return pos_; }
    void SetPosition(std::size_t p) { pos_ = p; }
    std::size_t Remaining() const { return pos_ < data_.size() ? data_.size() - pos_ : 0; }
    void Clear() { data_.clear(); pos_ = 0; }
    void SetSize(std::size_t n) { data_.resize(n); pos_ = std::min(pos_, n); }

    // Copies up to `count` bytes from the position; returns how many.
    std::size_t Read(void* dst, std::size_t count) {
        const std::size_t n = std::min(count, Remaining());
        if (n) std::memcpy(dst, data_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    void Write(const void* src, std::size_t count) {
        if (count == 0) return;
        if (pos_ + count > data_.size()) data_.resize(pos_ + count);
        std::memcpy(data_.data() + pos_, src, count);
        pos_ += count;
    }

    const Bytes& Data() const { return data_; }
    Bytes& Data() { return data_; }
    const std::uint8_t* Memory() const { return data_.data(); }

    // Whole-file helpers; raise EFileError when the file cannot be used.
    void LoadFromFile(const std::filesystem::path& path);
    void SaveToFile(const std::filesystem::path& path) const;

private:
    Bytes data_;
    std::size_t pos_ = 0;
};
