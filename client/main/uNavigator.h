// The graphical navigator: a borderless, maximised MDI child kept behind the
// other windows once the books have been started. Eight pages (purchase,
// sales, stock, ledger, cashier, payroll, fixed assets, system) show the work
// flow of their area as pictures; a tagged picture opens its function, and a
// column of report links beside each page opens the link's function. Every
// click ends in the module dispatcher with a function name.
//
// The pictures are JPEG files named after the hint of their control
// ("<hint>.jpg", the highlighted form "<hint>HOT.jpg") in the picture folder
// "Glyphpack". Without that folder the navigator works with empty pictures
// and the default cursor.
#pragma once

#include "Ui.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TKarstImage;

// Opens a function through the module dispatcher: (bill id, bill type,
// function name); the navigator passes 0, 0 and no conditions.
using TOpenFunctionHook = std::function<bool(int billId, int billType, const std::string& caption)>;

// The program's way into the dispatcher, set once at start-up by whoever
// owns the dispatcher. Navigators created without their own hook use it.
void SetNavigatorOpenFunction(TOpenFunctionHook hook);

struct TGraphFaceOptions {
    // The picture folder; empty looks for "Glyphpack" in the program folder,
    // then for the pictures beside the sources.
    std::string PicturesDir;
    // The screen width the 800-pixel rules look at; 0 asks the screen.
    int ScreenWidth = 0;
    // Where clicks go; empty uses the hook of SetNavigatorOpenFunction.
    TOpenFunctionHook OpenFunction;
};

// The function name a flow picture's tag opens; empty for any other tag
// (arrows, decoration and the summary labels are inert).
std::string NavigatorFunctionOfTag(int tag);

// Where a control of `size` starts so that its centre sits at `relative`
// of a parent of `parentSize`, rounded to the nearest integer with halves
// to the even neighbour.
int CentredPosition(int parentSize, double relative, int size);

// The product's web page, behind the "Home" picture and behind "网上《云杉》".
inline constexpr const char* NavigatorHomePage = "https://www.yunshan-soft.example/";
// Opens a web address in the desktop's browser. Where no browser is found
// a message says so and names the address; false then.
bool OpenWebPage(const std::string& address);

// The notebook: pages stacked on one another, one shown at a time, chosen
// by name.
class TNotebook : public TPanel {
public:
    explicit TNotebook(TComponent* AOwner);
    // A new page named `name` (also its component name).
    TPanel* AddPage(const std::string& name);
    int PageCount() const { return int(pages_.size()); }
    TPanel* Pages(int i) const;
    std::string GetActivePage() const;
    // Shows the page of that name; an unknown name changes nothing.
    void SetActivePage(const std::string& name);
    int GetPageIndex() const { return active_; }
    TProperty<&TNotebook::GetActivePage, &TNotebook::SetActivePage> ActivePage{this};

private:
    std::vector<TPanel*> pages_;
    int active_ = -1;
};

class TFrmGraphFace : public TForm {
public:
    explicit TFrmGraphFace(TComponent* AOwner, TGraphFaceOptions options = {});
    ~TFrmGraphFace() override;

    static constexpr int PageCount = 8;
    // The hints (and page names) of the eight tab pictures.
    static const std::array<const char*, PageCount> PageNames;

    TPanel* pnlTop;                                   // the strip of tab pictures
    std::array<TImage*, PageCount> TabPictures{};     // hints "BuyMenu" .. "SystemMenu", tag 1
    TImage* imgHome;
    TImage* imgHelp;
    TNotebook* nbNavigator;
    std::array<TPanel*, PageCount> FlowPanels{};      // the picture area of each page
    std::array<TPanel*, PageCount> SidePanels{};      // Panel1 .. Panel8, the report links

    // True when the picture folder was found.
    bool PicturesLoaded() const { return !picturesDir_.empty(); }
    const std::string& PicturesDir() const { return picturesDir_; }
    // Every TKarstImage of the form in component order, with the relative
    // centre recorded for it.
    const std::vector<TKarstImage*>& FlowImages() const { return karstImages_; }
    const std::vector<double>& RelativeX() const { return relX_; }
    const std::vector<double>& RelativeY() const { return relY_; }

    // Centres every TKarstImage again on its recorded relative position.
    void RecentrePictures();
    // The click handlers (also what a test's click reaches).
    void TabPictureClick(TObject* Sender);
    void FlowPictureClick(TObject* Sender);
    void ReportLinkClick(TObject* Sender);
    void HomeClick(TObject* Sender);
    void HelpClick(TObject* Sender);
    // The side panels after a maximise or restore of the window.
    void WindowStateChanged(bool maximised);

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void buildPages();
    void loadPictures();
    void recordCentres();
    bool loadJpeg(const std::string& name, TPicture* into) const;
    void openFunction(const std::string& name);
    int screenWidth() const;

    TGraphFaceOptions options_;
    std::string picturesDir_;
    std::vector<TKarstImage*> karstImages_;
    std::vector<double> relX_;
    std::vector<double> relY_;
    QObject* noToolTips_ = nullptr;
    bool frameHooked_ = false;
};
