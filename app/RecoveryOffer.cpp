/*
 * Asks about each interrupted save in turn and restores its copy, discards it or leaves it alone,
 * as the answer says. PendingRecoveries is called once, before the first question.
 */
#include "app/RecoveryOffer.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include <exception>

#include "platform/SaveRecovery.h"
#include "platform/qt/Prompts.h"

void OfferRecoveries(QWidget* parent, plm::Prompts& prompts) {
    for (const plm::Recovery& r : plm::PendingRecoveries()) {
        const QString text =
            QCoreApplication::translate(
                "RecoveryOffer",
                "「%1」の保存が途中で止まりました。保存する前の内容が残っています。\n"
                "元に戻しますか？（いいえ: 残っている内容を削除します。キャンセル: "
                "次の起動時にもう一度尋ねます）")
                .arg(QFile::decodeName(r.target.c_str()));
        switch (prompts.YesNoCancel(parent, text, QCoreApplication::translate("RecoveryOffer", "確認"))) {
            case plm::Answer::Yes:
                // Caught inside the loop, so that one file that cannot be restored is reported and
                // the remaining copies are still offered.
                try {
                    plm::RestoreRecovery(r);
                } catch (const std::exception& e) {
                    prompts.Message(parent, QString::fromUtf8(e.what()),
                                    QCoreApplication::translate("RecoveryOffer", "警告"));
                }
                break;
            case plm::Answer::No:
                plm::DiscardRecovery(r);
                break;
            // Nothing is touched here, which is what lets the question come back at the next
            // start.
            default:
                break;
        }
    }
}
