// The calculator and the kind translation tables.
#include "KarstCommon.h"

#include "KarstOther.h"
#include "SystemMessage.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

extern char** environ;

namespace {

pid_t& calculatorPid()
{
    static pid_t pid = 0;
    return pid;
}

bool calculatorRunning()
{
    pid_t& pid = calculatorPid();
    if (pid <= 0)
        return false;
    if (::waitpid(pid, nullptr, WNOHANG) == 0)
        return true;
    pid = 0;   // ended (and now reaped)
    return false;
}

} // namespace

void RunCalculator()
{
    using karst::shell::MessageIcon;
    using karst::shell::ShowSystemMessage;
    if (calculatorRunning())
        return;
    std::string program;
    ReadConfigIni("TOOLS", "CALCULATOR", program);
    if (IsBlank(program)) {
        ShowSystemMessage("没有设置《计算器》程序，请在 CONFIG.INI 的 [TOOLS] 节中用 CALCULATOR= 指定。",
                          "错误", MessageIcon::Error);
        return;
    }
    // The program is started directly, without a shell, so nothing in the
    // configured text is taken as a command.
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        ShowSystemMessage("运行《计算器》出错，系统资源不够或Windows安装不全。", "错误", MessageIcon::Error);
        return;
    }
    calculatorPid() = pid;
}

int ParamTypeToPickKind(int paramKind)
{
    switch (paramKind) {
    case 1:     // bBtype
    case 2:     // bBtype2
        return 0;
    case 4:     // bUtype
        return 2;
    case 5:     // bPtype
        return 4;
    case 6:     // bCType
        return 3;
    case 7:     // bBrand
        return 12;
    case 8:     // bEType
    case 80:    // bInPutId
    case 81:    // bChecKId
    case 82:    // bAccounterId
        return 6;
    case 9:     // bStype
    case 24:    // bSType2
        return 5;
    case 10:    // bDType
        return 7;
    case 13:    // bBilType
        return 9;
    case 20:    // bArea
        return 10;
    case 79:    // bSummary
        return 11;
    case 152:   // bFoot
        return 18;
    default:    // bGtype and every other kind: goods
        return 1;
    }
}

int BillColumnParamType(std::string_view fieldName, int billType)
{
    if (fieldName == "DID")
        return 10;
    if (fieldName == "EID")
        return 8;
    if (fieldName == "UID") {
        if ((billType >= 1 && billType <= 4) || (billType >= 41 && billType <= 44))
            return 5;
        if ((billType >= 11 && billType <= 14) || (billType >= 51 && billType <= 54))
            return 6;
        return 4;
    }
    if (fieldName == "BID")
        return 1;
    if (fieldName == "SID" || fieldName == "SID2")
        return 9;
    return 0;
}

int BtnTypeImageIndex(int btnType)
{
    switch (btnType) {
    case 2: return 10;    // tbtPrint
    case 3: return 0;     // tbtNew
    case 4: return 1;     // tbtEdit
    case 5: return 2;     // tbtDelete
    case 6: return 3;     // tbtStop
    case 14: return 11;   // tbtHelp
    case 23: return 21;   // tbtCopy
    case 33: return 46;   // tbtClose
    case 34: return 47;   // tbtQueryCond
    default: return -1;
    }
}
