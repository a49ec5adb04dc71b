// The exports' progress window over Qt widgets.
#include "fuProgressbar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace sheetex {

// Drives a small window that shows an export is still busy, and supplies a Qt message box for the
// library. A 500 ms timer in the window feeds its current state through NextProgressTick and
// copies the result to the bar and the dots, so the movement measures no real work. With a maximum
// of 100 and a step of 10, position 100 is first set to 1 and then stepped, so the next value
// shown is 11. The open window is held in one file-wide pointer that ShowProgress fills and
// CloseProgress clears.
TProgressTick NextProgressTick(TProgressTick now, int max, int step)
{
    if (now.position > max - 1) now.position = 1;
    now.position = std::min(now.position + step, max);
    now.dots = now.dots >= 5 ? 1 : now.dots + 1;
    return now;
}

namespace {

class TfmProgressBar : public QWidget {
public:
    explicit TfmProgressBar(int max)
        : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool)
    {
        setObjectName(QStringLiteral("fmProgressBar"));
        setFixedSize(298, 65);
        setStyleSheet(QStringLiteral("#fmProgressBar { border: 2px solid gray; }"));
        auto* caption = new QLabel(QStringLiteral("正在执行数据处理，请稍等"), this);
        caption->setGeometry(44, 8, 250, 20);
        caption->setStyleSheet(QStringLiteral("color: navy; font-weight: bold; font-family: '宋体';"));
        lbStpit_ = new QLabel(QStringLiteral("."), this);
        lbStpit_->setGeometry(44, 26, 100, 20);
        lbStpit_->setStyleSheet(QStringLiteral("color: navy; font-family: 'Arial Black';"));
        ProgressBar1_ = new QProgressBar(this);
        ProgressBar1_->setGeometry(2, 65 - 17 - 2, 294, 17);
        ProgressBar1_->setTextVisible(false);
        ProgressBar1_->setRange(0, std::max(max, 1));
        // The start value is capped by the range: a maximum of 100 starts at 20, a maximum of 5
        // starts full at 5.
        ProgressBar1_->setValue(std::min(20, std::max(max, 1)));
        // Taken back from the bar so that the first tick continues from what is on screen; the 1
        // matches the single dot in the label.
        tick_ = {ProgressBar1_->value(), 1};
        Timer1_.setInterval(500);
        // Ticks arrive only while the thread's event loop runs, so the bar stands still during
        // work that never processes events.
        QObject::connect(&Timer1_, &QTimer::timeout, this, [this] {
            tick_ = NextProgressTick(tick_, ProgressBar1_->maximum());
            ProgressBar1_->setValue(tick_.position);
            lbStpit_->setText(QString(tick_.dots, QLatin1Char('.')));
        });
        Timer1_.start();
        if (QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());
    }

private:
    QLabel* lbStpit_;
    QProgressBar* ProgressBar1_;
    QTimer Timer1_;
    TProgressTick tick_{};
};

// A QPointer turns null by itself when the window is destroyed elsewhere, so CloseProgress cannot
// delete it twice.
QPointer<TfmProgressBar> g_window;

} // namespace

void ShowProgress(int max)
{
    // The cast also gives null for a plain QCoreApplication, under which no widget may be created.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    g_window = new TfmProgressBar(max);
    g_window->show();
}

void CloseProgress()
{
    if (g_window) delete g_window.data();
    g_window = nullptr;
}

bool ProgressShown() { return !g_window.isNull(); }

namespace Internal {

// The system message box of the library when a GUI application runs.
bool GuiMessageBox(const std::string& text, const std::string& caption, unsigned flags, int& answer)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Widgets belong to the application's thread. On false nothing was shown and `answer` is
    // untouched.
    if (!app || app->thread() != QThread::currentThread()) return false;
    QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text));
    switch (flags & 0xF0) {
    case 0x10: box.setIcon(QMessageBox::Critical); break;
    case 0x20: box.setIcon(QMessageBox::Question); break;
    case 0x30: box.setIcon(QMessageBox::Warning); break;
    case 0x40: box.setIcon(QMessageBox::Information); break;
    default: break;
    }
    const bool yesNo = (flags & 0x0F) == 0x04;
    box.setStandardButtons(yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    const int r = box.exec();
    // These are the Windows codes for OK, Yes and No; any result of a Yes/No box other than Yes
    // counts as No.
    answer = !yesNo ? 1 : r == QMessageBox::Yes ? 6 : 7;
    return true;
}

} // namespace Internal

} // namespace sheetex
