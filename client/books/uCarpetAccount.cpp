/*
 * Copies a dataset into a new one with a heading before each class, a 小计 row and a blank row after
 * it, and a 合计 row at the end. A class ends where the code changes, so the source has to come
 * ordered by class code. Execute keeps two levels of sums in TDataField: one set per class, added
 * into the running totals in summed_ when the class closes. AddGroupSubtotals wraps construction
 * and the single call.
 */
#include "uCarpetAccount.h"

#include "platform/core/StrUtils.h"

#include <limits>

// Types outside these two groups become KindNone, for which adding and writing do nothing.
unsigned char TDataField::KindOf(TFieldType type)
{
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
        return KindInteger;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        return KindFloat;
    default:
        return KindNone;
    }
}

// float_ is allocated for KindFloat alone. The Add and WriteTo methods dereference it on the
// strength of kind_, so the two must be set together. A null field counts as 0.
void TDataField::TakeFrom(const TField* field)
{
    kind_ = KindOf(field->DataType());
    int_ = 0;
    float_.reset();
    if (kind_ == KindInteger)
        int_ = field->IsNull() ? 0 : field->AsInteger();
    else if (kind_ == KindFloat)
        float_ = std::make_unique<long double>(field->IsNull() ? 0.0L : static_cast<long double>(field->AsFloat()));
}

// Gives a zero of the other's kind, not its value; this is how a class sum starts out matching its
// total.
void TDataField::CopyKind(const TDataField& other)
{
    kind_ = other.kind_;
    int_ = 0;
    float_.reset();
    if (kind_ == KindFloat)
        float_ = std::make_unique<long double>(0.0L);
}

void TDataField::Reset()
{
    int_ = 0;
    if (float_)
        *float_ = 0.0L;
}

namespace {

// Adds in 64 bits and checks before narrowing: 2147483647 plus 1 throws instead of wrapping, and
// sum keeps its old value.
void carpetAddInt(int& sum, long long add)
{
    const long long r = static_cast<long long>(sum) + add;
    if (r > std::numeric_limits<int>::max() || r < std::numeric_limits<int>::min())
        throw Exception("Integer overflow");
    sum = static_cast<int>(r);
}

} // namespace

void TDataField::Add(const TField* field)
{
    // The kind is checked before the null test, so a mismatched field fails even on an empty
    // value.
    if (KindOf(field->DataType()) != kind_)
        throw EAssertionFailed("Assertion failed (uCarpetAccount)");
    if (field->IsNull())
        return;
    if (kind_ == KindInteger)
        carpetAddInt(int_, field->AsLargeInt());
    else if (kind_ == KindFloat)
        *float_ += static_cast<long double>(field->AsFloat());
}

void TDataField::Add(const TDataField& other)
{
    if (other.kind_ != kind_)
        throw EAssertionFailed("Assertion failed (uCarpetAccount)");
    if (kind_ == KindInteger)
        carpetAddInt(int_, other.int_);
    else if (kind_ == KindFloat)
        *float_ += *other.float_;
}

// Writes the sum and then empties it, kind included, so a further Add of a number would fail the
// kind check. Without a field the value is just dropped.
void TDataField::WriteTo(TField* field)
{
    if (field) {
        if (kind_ == KindInteger)
            field->SetAsInteger(int_);
        else if (kind_ == KindFloat)
            field->SetAsFloat(static_cast<double>(*float_));
    }
    float_.reset();
    int_ = 0;
    kind_ = KindNone;
}

TCarpetAccount::TCarpetAccount(TClientDataSet* source, std::string classCodeField, std::string classNameField,
                               const std::vector<std::string>& sumFields)
    : source_(source), classNameField_(std::move(classNameField)), classCodeField_(std::move(classCodeField)),
      sumNames_(sumFields)
{
}

void TCarpetAccount::validate()
{
    if (classNameField_.empty())
        errorText_ = "分类名称字段为空";
    else if (classCodeField_.empty())
        errorText_ = "分类编号字段为空";
    else if (sumNames_.empty())
        errorText_ = "计算字段组为空";
    if (!errorText_.empty())
        throw EAssertionFailed(errorText_);
}

// The class code and name get no column, as the heading row carries the name; calculated fields
// are left out too.
std::unique_ptr<TSClientDataSet> TCarpetAccount::makeResult() const
{
    auto out = std::make_unique<TSClientDataSet>();
    for (int i = 0; i < source_->FieldCount(); ++i) {
        const TField* f = source_->Fields(i);
        if (f->Calculated() || SameText(f->FieldName(), classCodeField_) || SameText(f->FieldName(), classNameField_))
            continue;
        out->FieldDefs().Add(f->FieldName(), f->DataType(), f->Size());
    }
    out->CreateDataSet();
    return out;
}

// Throws for missing settings or an unknown sum field, and gives nullptr when no result can be
// built. A closed or empty source yields a result without rows, not even a total.
std::unique_ptr<TSClientDataSet> TCarpetAccount::Execute()
{
    validate();
    if (source_->Active())
        source_->First();
    summed_.clear();
    for (const auto& name : sumNames_) {
        const TField* f = source_->FindField(name);
        if (!f)
            throw Exception("数据集中不存在字段" + name);
        Summed s{name, {}};
        // TakeFrom is used for the kind; the current record's value it also picks up is zeroed at
        // once, or the first record would count twice.
        s.total.TakeFrom(f);
        s.total.Reset();
        summed_.push_back(std::move(s));
    }
    std::unique_ptr<TSClientDataSet> out;
    try {
        out = makeResult();
    } catch (const Exception&) {
        return nullptr;
    }
    if (out->FieldCount() == 0)
        return nullptr;
    if (!source_->Active() || source_->IsEmpty())
        return out;

    // The result's fields matched once: the source field and the summed
    // slot (-1 for none) of every result field.
    struct CarpetSlot {
        TField* target;
        TField* from;
        int summed;
    };
    std::vector<CarpetSlot> carpetSlots;
    for (int i = 0; i < out->FieldCount(); ++i) {
        TField* t = out->Fields(i);
        int k = -1;
        for (std::size_t j = 0; j < summed_.size(); ++j)
            if (SameText(summed_[j].name, t->FieldName()))
                k = static_cast<int>(j);
        carpetSlots.push_back({t, source_->FindField(t->FieldName()), k});
    }
    // The first result column takes the class name, 小计 and 合计.
    TField* label = out->Fields(0);
    TField* codeField = source_->FieldByName(classCodeField_);
    TField* nameField = source_->FieldByName(classNameField_);

    bool more = true;
    // One pass per class. Codes A, A, B with 2, 3, 4 give heading, 2, 3, subtotal 5, blank,
    // heading, 4, subtotal 4, blank, total 9. Meeting a different code sets more again; running
    // out of records leaves it false.
    while (more) {
        std::vector<TDataField> sums(summed_.size());
        for (std::size_t j = 0; j < summed_.size(); ++j)
            sums[j].CopyKind(summed_[j].total);
        const std::string className = nameField->AsString();
        // Codes are compared trimmed and without regard to case; the name comes from the first
        // record of the class.
        const std::string code = Trim(codeField->AsString());
        out->Append();
        label->SetAsString(className);
        out->Post();
        more = false;
        while (!source_->Eof()) {
            if (!SameText(Trim(codeField->AsString()), code)) {
                more = true;
                break;
            }
            out->Append();
            for (const CarpetSlot& s : carpetSlots) {
                if (!s.from)
                    continue;
                if (s.summed >= 0)
                    sums[static_cast<std::size_t>(s.summed)].Add(s.from);
                if (!s.from->IsNull())
                    s.target->SetAsVariant(s.from->AsVariant());
            }
            out->Post();
            source_->Next();
        }
        out->Append();
        label->SetAsString("小计");
        for (std::size_t j = 0; j < summed_.size(); ++j) {
            // The total has to take the class sum first, because WriteTo on the next line clears
            // it.
            summed_[j].total.Add(sums[j]);
            sums[j].WriteTo(out->FindField(summed_[j].name));
        }
        out->Post();
        // An empty row closes the class, the last one included.
        out->Append();
        out->Post();
    }
    out->Append();
    label->SetAsString("合计");
    for (auto& s : summed_)
        s.total.WriteTo(out->FindField(s.name));
    out->Post();
    return out;
}

std::unique_ptr<TSClientDataSet> AddGroupSubtotals(TClientDataSet* DataSet, const std::string& ClassCodeField,
                                                   const std::string& ClassNameField,
                                                   const std::vector<std::string>& SumFields)
{
    TCarpetAccount worker(DataSet, ClassCodeField, ClassNameField, SumFields);
    return worker.Execute();
}
