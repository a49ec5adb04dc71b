// The version box: product, version, maker and web address.
#pragma once

#include "Forms.h"

class TLabel;
class TButton;

class TfrmAbout : public TForm {
public:
    explicit TfrmAbout(TComponent* AOwner);

    TLabel* lblProduct;
    TLabel* lblVersion;
    TLabel* lblMaker;
    TLabel* lblWeb;
    TButton* btnOk;

    // The maker's product page, opened by a click on lblWeb.
    static constexpr const char* WebAddress = "https://www.yunshan-soft.example/";
};

// Shows a new version box modally.
void ShowAboutBox();
