// The monthly depreciation of a fixed asset: one implementation for the
// asset card (which shows the monthly rate and amount while the operator
// types) and the depreciation run of the asset procedures. Header only and
// free of windows and sessions, so both sides include it.
#pragma once

#include <cmath>
#include <string>

namespace karst::assets {

// The depreciation methods in the order of the card's method list.
inline constexpr const char* kDepreciationMethods[] = {"平均年限法", "工作量法", "双倍余额递减法", "年数总和法"};
inline constexpr const char* kWorkMethod = "工作量法";

// Whether a card's depreciation may be booked to the account: 营业费用,
// 管理费用, 制造费用 and 其他业务支出, or an account below one of them.
inline bool IsDepreciationExpenseAccount(const std::string& bid)
{
    const std::string head = bid.substr(0, 10);
    return head == "0000600002" || head == "0000400007" || head == "0000400006" || head == "0000400005";
}

// Position of a method text in the list, -1 when it is none of them.
inline int DepreciationMethodIndex(const std::string& method)
{
    for (int i = 0; i < 4; ++i)
        if (method == kDepreciationMethods[i])
            return i;
    return -1;
}

// The monthly depreciation of `method`. For 工作量法 lifeMonths carries the
// total work, usedMonths the work done and workAmount the period's work.
// False (rate and amount 0) when the cost or the life is 0, the life is
// used up, or the method is unknown. accumulated and residualRate are taken
// for the caller's convenience; no method uses them.
inline bool ComputeDepreciationRate(const std::string& method, double& rate, double& amount, double cost,
                                    double accumulated, double netValue, double residualRate, double residualValue,
                                    double lifeMonths, double usedMonths, double workAmount)
{
    (void)accumulated;
    (void)residualRate;
    rate = 0;
    amount = 0;
    if (cost == 0 || lifeMonths == 0 || lifeMonths <= usedMonths)
        return false;
    const double m = lifeMonths - usedMonths;
    const long long whole = static_cast<long long>(std::trunc(m));
    if (method == "平均年限法" || method == "平均年限法(一)" || method == "平均年限法(二)" ||
        (method == "年数总和法" && lifeMonths == 12)) {
        amount = (netValue - residualValue) / m;
    } else if (method == "双倍余额递减法") {
        if (m > 24) {
            const long long years = static_cast<long long>(std::trunc(lifeMonths / 12));
            const long long r = whole % 12;
            const long long done = r == 0 ? 0 : 12 - r;
            const double divisor = static_cast<double>(6 * years - done);
            if (divisor == 0)
                return false;
            amount = netValue / divisor;
        } else {
            amount = (netValue - residualValue) / m;
        }
    } else if (method == "年数总和法") {
        long long q = whole / 12;
        long long r = whole % 12;
        if (q >= 1 && r == 0) {
            q -= 1;
            r = 12;
        }
        const double divisor = static_cast<double>(6 * q + r);
        if (divisor == 0)
            return false;
        amount = (netValue - residualValue) / divisor;
    } else if (method == kWorkMethod) {
        // By the whole units of work left; less than one unit left (work
        // counted in fractions) is spread by what is left, so that the
        // last fraction still takes the value above the residual value.
        amount = (netValue - residualValue) / (whole > 0 ? static_cast<double>(whole) : m) * workAmount;
    } else {
        return false;
    }
    rate = amount / cost * 100;
    return true;
}

} // namespace karst::assets
