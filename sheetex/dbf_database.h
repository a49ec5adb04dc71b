// DATABASEFILE: a small read-only reader of dBASE III tables (.dbf) with
// character, numeric and logical fields. Every failure is kept as a numeric
// error code and most are shown at once in a message box; callers test the
// results. Every length in the file is checked against the file before use.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class DATABASEFILE {
public:
    DATABASEFILE();
    ~DATABASEFILE();
    DATABASEFILE(const DATABASEFILE&) = delete;
    DATABASEFILE& operator=(const DATABASEFILE&) = delete;

    // 0 on success, -2 when the file does not exist, -5 on any other failure.
    int f_open(const std::string& folder, const std::string& fileName, const std::string& mode);
    bool f_Close();
    bool IsOpen() const { return open_; }
    int ErrorNo() const { return error_; }
    const std::string& FileName() const { return name_; }

    int RecCount();
    int Recno();
    int RecordLength() const;
    int FieldCount() const;
    std::string FieldNoName(int i) const;       // UTF-8
    std::string FieldNoType(int i);
    int FieldNoLength(int i);
    int FieldNoOffset(int i);
    std::string FieldNoString(int i);           // GBK field bytes as UTF-8
    // The text of a field of any type, trailing blanks removed; empty on a
    // failure. Used where numbers and logicals are wanted as their text.
    std::string FieldNoText(int i);

    bool Go(int number, int origin);
    bool GotoTop();
    bool Next();

private:
    void SetError(int code, const std::string& detail = {});
    bool ReadHead();
    bool ReadFieldInfo();
    bool LoadRecord();
    void CloseHandle();
    int HeaderLength() const;
    int FieldLen(int i) const;

    std::string name_ = "NOT OPEN";
    int fd_ = -1;
    unsigned char head_[32] = {};
    std::vector<unsigned char> fields_;
    std::vector<unsigned char> record_;
    std::vector<int> offsets_;
    int recno_ = 0;
    bool readOnly_ = true;
    bool open_ = false;
    bool headRead_ = false;
    int error_ = 0;
    long long fileSize_ = 0;
};
