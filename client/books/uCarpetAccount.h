// Grouped subtotals: turns a flat data set, sorted by a class code, into
// the grouped form several books show: per run of equal codes a heading row
// with the class name, the detail rows, a "小计" row with the run's sums and
// a blank row; after the last run a "合计" row with the grand sums.
#pragma once

#include "platform/core/Exceptions.h"
#include "uClientDataSet.h"

#include <memory>
#include <string>
#include <vector>

// A broken precondition of the routine (empty field names, no summed field).
class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
};

// One running sum. Kind 3 sums 32-bit integers with overflow checking,
// kind 5 floats in extended precision; kind 0 sums nothing and writes
// nothing (text, BCD, dates and the like).
class TDataField {
public:
    static constexpr unsigned char KindNone = 0;
    static constexpr unsigned char KindInteger = 3;
    static constexpr unsigned char KindFloat = 5;

    // The kind a field of this type sums as.
    static unsigned char KindOf(TFieldType type);

    void TakeFrom(const TField* field);      // kind by type, value the field's
    void CopyKind(const TDataField& other);  // kind of the other, value zero
    void Reset();
    void Add(const TField* field);
    void Add(const TDataField& other);
    // Writes the sum into the field (nothing for kind 0) and drops the kind.
    void WriteTo(TField* field);

    unsigned char Kind() const { return kind_; }
    int IntValue() const { return int_; }
    long double FloatValue() const { return float_ ? *float_ : 0.0L; }

private:
    int int_ = 0;
    std::unique_ptr<long double> float_;
    unsigned char kind_ = KindNone;
};

// The worker of one AddGroupSubtotals call.
class TCarpetAccount {
public:
    TCarpetAccount(TClientDataSet* source, std::string classCodeField, std::string classNameField,
                   const std::vector<std::string>& sumFields);
    // The grouped data set, or none when its structure cannot be created.
    std::unique_ptr<TSClientDataSet> Execute();
    const std::string& ErrorText() const { return errorText_; }

private:
    struct Summed {
        std::string name;
        TDataField total;
    };
    TClientDataSet* source_;
    std::string classNameField_;
    std::vector<Summed> summed_;
    std::string classCodeField_;
    std::string errorText_;
    std::vector<std::string> sumNames_;

    std::unique_ptr<TSClientDataSet> makeResult() const;
    void validate();
};

// Source sorted by ClassCodeField; the caller owns the result. Raises
// EAssertionFailed for empty names or no summed field, Exception
// "数据集中不存在字段<name>" for a summed field the source lacks; an integer
// sum that leaves 32 bits raises and no data set is returned.
std::unique_ptr<TSClientDataSet> AddGroupSubtotals(TClientDataSet* DataSet, const std::string& ClassCodeField,
                                                   const std::string& ClassNameField,
                                                   const std::vector<std::string>& SumFields);
