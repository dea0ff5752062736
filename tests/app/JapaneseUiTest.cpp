/*
 * Installs the Japanese interface on the running application, then checks the standard button
 * labels of a message box built afterwards and the application font.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>

#include "app/PorumeraApplication.h"

namespace {

TEST(JapaneseUi, StandardButtonsAndFontAreJapanese) {
    InstallUi(*qApp, UiLanguage::Japanese);
    QMessageBox box(QMessageBox::Question, "確認", "編集中の画像を保存しますか",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Only the word is looked for, so a label that also carries a mnemonic passes.
    EXPECT_TRUE(box.button(QMessageBox::Yes)->text().contains(QStringLiteral("はい")));
    EXPECT_TRUE(box.button(QMessageBox::No)->text().contains(QStringLiteral("いいえ")));
    EXPECT_TRUE(box.button(QMessageBox::Cancel)->text().contains(QStringLiteral("キャンセル")));

    // The window font falls back to an installed Japanese Gothic at 12 pixels.
    const QFont font = QApplication::font();
    EXPECT_EQ(font.pixelSize(), 12);
    // QFontInfo describes the font actually matched, while QFont holds what was requested.
    EXPECT_TRUE(QFontInfo(font).family().contains("Gothic", Qt::CaseInsensitive))
        << QFontInfo(font).family().toStdString();
}

}  // namespace
