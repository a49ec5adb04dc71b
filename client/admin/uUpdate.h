// Bringing the open account set to the program's version: the repair (a
// backup, then the server's own upgrade script, with a progress bar moved
// by a thread of its own while the window waits for the server) and the
// upgrade patch (SQL script files of the operator's, sent to the server and
// run there in the open account set, each file whole or not at all).
#pragma once

#include "uDialogParent.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TfrmUpdate;

// Moves the repair window's progress bar while the window's thread waits in
// the server call. It touches nothing but the bar's position and
// visibility, which it posts to the window's thread.
class TProgressThread {
public:
    explicit TProgressThread(TfrmUpdate* dialog);   // created suspended
    ~TProgressThread();
    TProgressThread(const TProgressThread&) = delete;
    TProgressThread& operator=(const TProgressThread&) = delete;
    void Resume();
    void Suspend();
    // Asks the thread to stop and waits until it has ended.
    void Terminate();
    void WaitFor();
    bool Suspended() const { return paused_; }
    // The position the thread has reached (for the tests).
    int Position() const { return position_; }

private:
    void Execute();
    TfrmUpdate* dialog_;
    int min_ = 0, max_ = 0;
    std::atomic<int> position_{0};
    std::atomic<bool> stop_{false};
    std::atomic<bool> paused_{true};
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

class TfrmUpdate : public TfrmDialogParent {
public:
    explicit TfrmUpdate(TComponent* AOwner);
    ~TfrmUpdate() override;
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TProgressBar* Bar1 = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    bool Succeeded = false;
    TProgressThread* Progress = nullptr;   // owned by the opener

    void btnOkClick(TObject* Sender);
    void RunAccountSetUpgrade();
};

class TfrmUpdateSQL : public TfrmDialogParent {
public:
    explicit TfrmUpdateSQL(TComponent* AOwner);
    TLabel* Label1 = nullptr;
    TLabel* Label2 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TEdit* edtSQLScript = nullptr;
    TSBitbtn* btnBrowse = nullptr;
    TProgressBar* pbRun = nullptr;
    TSBitbtn* btnOk = nullptr;
    TSBitbtn* btnCancel = nullptr;
    TOpenDialog* OpenDialog1 = nullptr;

    // The script files of edtSQLScript: names separated by ";".
    std::vector<std::string> ScriptFiles() const;
    void btnBrowseClick(TObject* Sender);
    void btnOkClick(TObject* Sender);
};

void OpenUpdateSQL();
// The success mark of the repair.
bool OpenUpdate();

namespace karst::admin::Internal {
// The text of a script file as UTF-8 (files in GBK are converted).
std::string ReadScriptFile(const std::string& file);
} // namespace karst::admin::Internal
