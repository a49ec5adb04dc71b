// Pinned server fingerprints in the workstation's CONFIG.INI.
#include "uServerTrust.h"
#include "KarstOther.h"
#include "platform/remote/SocketConnection.h"

namespace karst::shell {

namespace {
// ChangedFingerprintText spells this section name out in its message, so the two have to change
// together.
constexpr const char* Section = "SERVERCERT";

// 32 pairs in two lines of 16, as the server's window shows them.
std::string twoLines(const std::string& fingerprint)
{
    // 32 two-digit pairs with separators make 95 characters. The first 16 pairs take 47, the
    // separator at index 47 gives way to the line break, and the other 47 follow. A text of up to
    // 48 characters stays on one line.
    if (fingerprint.size() <= 48)
        return fingerprint;
    return fingerprint.substr(0, 47) + "\n" + fingerprint.substr(48);
}
} // namespace

std::string FirstContactText(const std::string& where, const std::string& fingerprint)
{
    return "首次连接服务器 " + where + "。\n服务器证书的指纹（SHA-256）为：\n" + twoLines(fingerprint) +
           "\n请与服务器窗口中显示的指纹（或服务器管理员告知的指纹）核对，一致时才可信任。\n是否信任该服务器？";
}

std::string ChangedFingerprintText(const std::string& where, const std::string& pinned, const std::string& now)
{
    return "服务器 " + where + " 的证书指纹与本机记录的不同，已拒绝连接。\n"
           "可能有人冒充该服务器，也可能服务器更换了证书。\n记录的指纹：\n" +
           twoLines(pinned) + "\n现在的指纹：\n" + twoLines(now) +
           "\n请与服务器管理员核对。确认服务器更换了证书后，删除本机 CONFIG.INI 中 [SERVERCERT] 一节里 " + where +
           " 的一行，再重新连接。";
}

std::string NotTrustedText(const std::string& where)
{
    return "没有信任服务器 " + where + "，已取消连接。";
}

std::string PinnedServerFingerprint(const std::string& where)
{
    std::string value;
    ReadConfigIni(Section, where, value);
    return value;
}

// The pin is looked up first, so a changed fingerprint is refused without asking and the stored
// one stays. The comparison is of exact text. Without an `ask` function an unknown server is
// refused.
std::string DecideServerTrust(const std::string& where, const std::string& fingerprint,
                              const std::function<bool(const std::string& question)>& ask)
{
    const std::string pinned = PinnedServerFingerprint(where);
    if (!pinned.empty())
        return pinned == fingerprint ? std::string() : ChangedFingerprintText(where, pinned, fingerprint);
    if (!ask || !ask(FirstContactText(where, fingerprint)))
        return NotTrustedText(where);
    // Reached only after a yes; a refusal stores nothing, so the next connection asks again.
    WriteConfigIni(Section, where, fingerprint);
    return {};
}

// The handler keeps its own copy of `ask`, so whatever `ask` refers to must live as long as the
// handler.
void UsePinnedServers(TSocketConnection& conn, std::function<bool(const std::string& question)> ask)
{
    conn.VerifyServer = [ask = std::move(ask)](const std::string& where, const std::string& fingerprint) {
        return DecideServerTrust(where, fingerprint, ask);
    };
}

} // namespace karst::shell
