// Nobody answers in a benchmark: a modal window is reported on stderr with
// its message and cancelled; message boxes (reported too when asked for),
// file dialogs and documents are declined.
#pragma once

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <cstdio>
#include <string>

namespace karst::bench {

struct BenchModalReporter : karst::ui::TModalHook {
    explicit BenchModalReporter(bool reportBoxes = false) : reportBoxes_(reportBoxes) {}
    void RunModalForm(TForm& form) override
    {
        std::string text;
        if (auto* l = form.Find<TLabel>("Message"))
            text = l->Caption;
        std::fprintf(stderr, "modal %s: %s\n", form.ClassName().c_str(), text.c_str());
        form.ModalResult = mrCancel;
    }
    int MessageBox(const karst::ui::TMessageBoxRequest& r) override
    {
        if (reportBoxes_)
            std::fprintf(stderr, "message %s\n", r.Text.c_str());
        return IDCANCEL;
    }
    bool FileDialog(karst::ui::TFileDialogRequest&) override { return false; }
    bool OpenDocument(const std::string&) override { return false; }

private:
    bool reportBoxes_;
};

} // namespace karst::bench
