// The peer of bench/startup-vs-qt: the least a Qt Widgets program does to show a window — one
// window with a text; as it paints, like kalvio under KALVIO_FIRST_PAINT_EXIT, the time of day
// (nanoseconds since the epoch) on the standard output, then quit.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <chrono>
#include <cstdio>

namespace {

class TWindow : public QLabel {
public:
    TWindow() : QLabel(QStringLiteral("Kalvio")) { resize(800, 600); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!painted_) {
            // As the paint starts, the moment kalvio's measurement takes too.
            painted_ = true;
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            std::printf("%lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
            std::fflush(stdout);
            QTimer::singleShot(0, this, [] { QApplication::quit(); });
        }
        QLabel::paintEvent(event);
    }

private:
    bool painted_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TWindow window;
    window.show();
    return app.exec();
}
