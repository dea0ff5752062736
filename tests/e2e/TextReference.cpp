// The reference for a text the program shows in a label: the same text drawn by Qt's own
// label on a white ground, in black, in the Japanese Gothic the program asks for, on the same
// display. A journey compares the program's label with this window pixel for pixel.
// Usage: e2e_textref X Y PIXELS TEXT   (the window "e2e text reference" at (X, Y))
//        e2e_textref --message TEXT     (a message box with an OK button, as the program
//                                        shows one: its font, Qt's texts in its language)
//        e2e_textref --question TEXT YES NO CANCEL   (a question with these three buttons'
//                                        texts, as the program asks one)
#include <QApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <cstdlib>

namespace {

// The font the program's boxes are drawn in.
void UseBoxFont() {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("VL PGothic")});
    font.setPixelSize(12);
    QApplication::setFont(font);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc == 6 && QByteArray(argv[1]) == "--question") {
        // The buttons' texts are given, not Qt's: the journey expects them in its language.
        UseBoxFont();
        QMessageBox box(QMessageBox::Question, QStringLiteral("e2e text reference"),
                        QString::fromUtf8(argv[2]),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.button(QMessageBox::Yes)->setText(QString::fromUtf8(argv[3]));
        box.button(QMessageBox::No)->setText(QString::fromUtf8(argv[4]));
        box.button(QMessageBox::Cancel)->setText(QString::fromUtf8(argv[5]));
        return box.exec();
    }
    if (argc == 3 && QByteArray(argv[1]) == "--message") {
        // Qt's own texts in Japanese where the program shows them so (its language comes from
        // LANGUAGE, which the journeys always set); English is Qt's own.
        const bool japanese = qEnvironmentVariable("LANGUAGE").startsWith(QStringLiteral("ja"));
        QTranslator translator;
        if (japanese && translator.load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            QApplication::installTranslator(&translator);
        }
        UseBoxFont();
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("e2e text reference"),
                        QString::fromUtf8(argv[2]), QMessageBox::Ok);
        return box.exec();
    }
    if (argc < 5) return 2;
    QLabel label;
    label.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    label.setWindowTitle(QStringLiteral("e2e text reference"));
    label.setTextFormat(Qt::PlainText);
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
                      QStringLiteral("IPAGothic")});
    font.setPixelSize(std::atoi(argv[3]));
    label.setFont(font);
    QPalette pal = label.palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, Qt::black);
    label.setPalette(pal);
    label.setAutoFillBackground(true);
    label.setText(QString::fromUtf8(argv[4]));
    label.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), label.sizeHint().width(),
                      label.sizeHint().height());
    label.show();
    return QApplication::exec();
}
