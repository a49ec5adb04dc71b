// The demo's payroll worked out from its staff table and the rules, apart
// from the procedures: pay = basic + allowance (+ piece-rate wage), the
// pension 8 % of basic, the income tax by the seed's monthly brackets above
// 5000 on pay less pension; the sales staff's pay is a selling cost, the
// others' an administrative one.
#pragma once

#include <cmath>
#include <map>
#include <string>

namespace paytest {

struct StaffPay {
    const char* eid;
    double basic, allowance;
    bool sales;
};
inline constexpr StaffPay ModelStaff[] = {{"00001", 6000, 800, true},   {"00002", 5500, 600, false},
                                          {"00003", 7000, 1000, false}, {"00004", 4800, 400, false},
                                          {"00005", 5200, 600, true},   {"00006", 9000, 2000, false}};

inline constexpr const char* PayableId = "0000200005";
inline constexpr const char* PensionId = "0000200009";
inline constexpr const char* IncomeTaxId = "000020000700004";
inline constexpr const char* SellingId = "0000400006";
inline constexpr const char* AdminId = "0000400007";
inline constexpr const char* BankId = "0000100004";

inline double ModelR2(double x) { return std::round(x * 100 + (x < 0 ? -1e-7 : 1e-7)) / 100; }

// The seed's monthly table: lower bound, rate in percent, quick deduction.
inline double ModelTax(double amount)
{
    const double b[7][3] = {{0, 3, 0},         {3000, 10, 210},   {12000, 20, 1410}, {25000, 25, 2660},
                            {35000, 30, 4410}, {55000, 35, 7160}, {80000, 45, 15160}};
    const double taxable = amount - 5000;
    if (taxable <= 0)
        return 0;
    int in = 0;
    for (int i = 0; i < 7; ++i)
        if (taxable > b[i][0])
            in = i;
    return ModelR2(taxable * b[in][1] / 100 - b[in][2]);
}

struct MonthModel {
    double gross = 0, pension = 0, tax = 0, selling = 0, admin = 0;
    std::map<std::string, double> grossOf, taxOf;
    double net() const { return ModelR2(gross - pension - tax); }
};

// A month of the demo with extra basic pay and piece-rate wages per employee.
inline MonthModel ModelMonth(const std::map<std::string, double>& extraBasic = {},
                             const std::map<std::string, double>& piece = {})
{
    MonthModel m;
    for (const auto& s : ModelStaff) {
        auto extra = [](const std::map<std::string, double>& from, const char* eid) {
            auto it = from.find(eid);
            return it == from.end() ? 0.0 : it->second;
        };
        const double basic = s.basic + extra(extraBasic, s.eid);
        const double gross = basic + s.allowance + extra(piece, s.eid);
        const double pension = ModelR2(basic * 0.08);
        const double tax = ModelTax(gross - pension);
        m.gross += gross;
        m.pension += pension;
        m.tax += tax;
        (s.sales ? m.selling : m.admin) += gross;
        m.grossOf[s.eid] = gross;
        m.taxOf[s.eid] = tax;
    }
    return m;
}

} // namespace paytest
