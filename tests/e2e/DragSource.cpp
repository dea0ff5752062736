// A small program of our own that drags files as a file manager does, so the program under
// test receives a real XDND drag from another client.
// Usage: e2e_dragsource X Y FILE...   Shows the window "e2e drag source" at (X, Y); a left
// press on it starts dragging the files' URLs; when the drag ends it prints "dropped" if the
// target took it, and stays a while to answer the target's requests for the data, as a file
// manager would.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <memory>

namespace {

class DragSource : public QWidget {
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent*) override {
        auto mime = std::make_unique<QMimeData>();
        mime->setUrls(urls_);
        // Owned by this window: Qt still serves the data through it after exec() returns.
        auto* drag = new QDrag(this);
        drag->setMimeData(mime.release());  // the drag owns it
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("%s\n", action == Qt::IgnoreAction ? "ignored" : "dropped");
        std::fflush(stdout);
        QTimer::singleShot(10000, qApp, &QApplication::quit);
    }

private:
    QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 4) return 2;
    QList<QUrl> urls;
    // As a file manager writes them: the name's bytes percent-encoded, whatever they are.
    for (int i = 3; i < argc; ++i) {
        urls << QUrl::fromEncoded("file://" + QByteArray(argv[i]).toPercentEncoding("/"));
    }
    DragSource source(urls);
    source.setWindowTitle(QStringLiteral("e2e drag source"));
    source.setGeometry(std::atoi(argv[1]), std::atoi(argv[2]), 80, 80);
    source.show();
    return QApplication::exec();
}
