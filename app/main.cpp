#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationDisplayName(QString());
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("ぽるめら"));
    w.resize(480, 320);
    w.show();
    return app.exec();
}
