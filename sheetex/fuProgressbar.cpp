// The exports' progress window over Qt widgets.
#include "fuProgressbar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace sheetex {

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
        ProgressBar1_->setValue(std::min(20, std::max(max, 1)));
        tick_ = {ProgressBar1_->value(), 1};
        Timer1_.setInterval(500);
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

QPointer<TfmProgressBar> g_window;

} // namespace

void ShowProgress(int max)
{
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

} // namespace sheetex
