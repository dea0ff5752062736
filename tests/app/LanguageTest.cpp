// The interface's language: which one the locale variables choose, what installing it
// changes, and that the English translation covers every source text.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>
#include <QXmlStreamReader>

#include <map>
#include <set>

#include "app/Language.h"
#include "app/PorumeraApplication.h"
#include "platform/Translate.h"
#include "tests/support/TempDir.h"

namespace {

// Each row passes its variables to ChooseUiLanguage as plain values, so no row changes the process
// environment.
TEST(Language, ChosenFromTheLocaleVariablesAsGettextDoes) {
    struct Case {
        LocaleEnvironment env;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        UiLanguage expected;
    };
    using enum UiLanguage;
    // In "fr:de:ja:en" the entries fr and de are passed over and ja is taken before en is reached.
    // With "fr:de" nothing fits, so LANG decides. "jam_JM" gives English: the language code must
    // match whole, not just begin with ja.
    const Case cases[] = {
        // The messages locale alone: LC_ALL, else LC_MESSAGES, else LANG.
        {{"", "", "", "ja_JP.UTF-8"}, Japanese},
        {{"", "", "", "ja_JP"}, Japanese},
        {{"", "", "", "ja"}, Japanese},
        {{"", "", "", "ja_JP.eucJP@x"}, Japanese},
        {{"", "", "", "en_US.UTF-8"}, English},
        {{"", "", "", "de_DE.UTF-8"}, English},
        {{"", "", "", "jam_JM"}, English},
        {{"", "", "", ""}, English},
        {{"", "", "", "C"}, English},
        {{"", "", "", "C.UTF-8"}, English},
        {{"", "", "", "POSIX"}, English},
        {{"", "", "ja_JP.UTF-8", "en_US.UTF-8"}, Japanese},
        {{"", "", "en_GB.UTF-8", "ja_JP.UTF-8"}, English},
        {{"", "en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8"}, English},
        {{"", "ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8"}, Japanese},
        // LANGUAGE first: its first Japanese or English entry, the others skipped.
        {{"en", "", "", "ja_JP.UTF-8"}, English},
        {{"ja", "", "", "en_US.UTF-8"}, Japanese},
        {{"ja", "en_US.UTF-8", "", ""}, Japanese},
        {{"fr:de:ja:en", "", "", "en_US.UTF-8"}, Japanese},
        {{"en_GB:ja", "", "", "ja_JP.UTF-8"}, English},
        {{"ja_JP:en", "", "", "de_DE.UTF-8"}, Japanese},
        {{"fr:de", "", "", "ja_JP.UTF-8"}, Japanese},
        {{"fr:de", "", "", "de_DE.UTF-8"}, English},
        {{":ja", "", "", "en_US.UTF-8"}, Japanese},
        // ... but not over the C locale, whose output stays untranslated.
        {{"ja", "", "", ""}, English},
        {{"ja", "C", "", "ja_JP.UTF-8"}, English},
        {{"ja", "", "POSIX", ""}, English},
        {{"ja", "", "", "C"}, English},
        {{"ja", "C.UTF-8", "", ""}, Japanese},
        {{"en", "C.UTF-8", "", ""}, English},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseUiLanguage(c.env), c.expected)
            << "LANGUAGE=" << c.env.Language << " LC_ALL=" << c.env.LcAll
            << " LC_MESSAGES=" << c.env.LcMessages << " LANG=" << c.env.Lang;
    }
}

TEST(Language, ProcessEnvironmentReadsTheFourVariables) {
    // The environment belongs to the whole process, so its values are kept here and put back at
    // the end for later tests.
    const LocaleEnvironment before = ProcessLocaleEnvironment();
    ::setenv("LANGUAGE", "fr:en", 1);
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    ::unsetenv("LC_MESSAGES");
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    const LocaleEnvironment env = ProcessLocaleEnvironment();
    EXPECT_EQ(env.Language, "fr:en");
    EXPECT_EQ(env.LcAll, "de_DE.UTF-8");
    // An unset variable reads as an empty string.
    EXPECT_EQ(env.LcMessages, "");
    EXPECT_EQ(env.Lang, "ja_JP.UTF-8");
    // An empty value may stand for a variable that was not set, so it is put back by unsetting it.
    const auto restore = [](const char* name, const std::string& value) {
        if (value.empty()) {
            ::unsetenv(name);
        } else {
            ::setenv(name, value.c_str(), 1);
        }
    };
    restore("LANGUAGE", before.Language);
    restore("LC_ALL", before.LcAll);
    restore("LC_MESSAGES", before.LcMessages);
    restore("LANG", before.Lang);
}

// What InstallUi installed goes again, so the tests of one process do not see each other's.
void RemoveTranslators() {
    // findChildren returns a list of its own, so deleting a translator, which also takes it out of
    // qApp's children, does not disturb the loop. Only translators below qApp in the object tree
    // are found.
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    // Code without Qt gets its texts through this separate hook, which removing the Qt translators
    // does not clear.
    plm::SetTextTranslator(nullptr);
    QLocale::setDefault(QLocale::c());
}

// English: the program's texts, those of code without Qt, Qt's own buttons and the default
// locale are English; the window font stays.
TEST(Language, EnglishInstallsTheTranslation) {
    // Clears whatever an earlier test installed, so the results below come from this InstallUi
    // call alone.
    RemoveTranslators();
    InstallUi(*qApp, UiLanguage::English);
    // A translation is looked up by context and source text together, so both must be spelled as
    // in the sources.
    EXPECT_EQ(QCoreApplication::translate("TMainForm", "元に戻す(&U)").toStdString(), "&Undo");
    EXPECT_EQ(QCoreApplication::translate("PictureDialogs", "画像ファイルを開く").toStdString(),
              "Open a picture");
    EXPECT_EQ(plm::TranslateText("SystemErrorText", "書き込む権限がありません。"),
              "You have no permission to write it.");
    // The text is translated while it still holds %1, and the path is filled in afterwards. With
    // the path already in it, it would no longer match the source text.
    EXPECT_EQ(plm::FillText(plm::TranslateText("FileReading", "「%1」はフォルダーです"), {"/tmp/x"}),
              "\"/tmp/x\" is a folder");
    // A default-constructed QLocale is a copy of the default locale, so this shows what InstallUi
    // set.
    EXPECT_EQ(QLocale().language(), QLocale::English);

    QMessageBox box(QMessageBox::Question, "Confirm", "Save?",
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text().toStdString(), "&Yes");
    EXPECT_EQ(QApplication::font().pixelSize(), 12);
    RemoveTranslators();
}

// Japanese: the source texts stay, dates and numbers are Japanese.
TEST(Language, JapaneseKeepsTheSourceTexts) {
    RemoveTranslators();
    InstallUi(*qApp, UiLanguage::Japanese);
    // translate returns the source text itself when no installed translator has an entry for it.
    EXPECT_EQ(QCoreApplication::translate("TMainForm", "元に戻す(&U)").toStdString(),
              "元に戻す(&U)");
    EXPECT_EQ(plm::TranslateText("SystemErrorText", "書き込む権限がありません。"),
              "書き込む権限がありません。");
    EXPECT_EQ(QLocale().language(), QLocale::Japanese);
    RemoveTranslators();
}

// One message of a .ts file. The type is the attribute of its translation element and is empty for
// a finished translation.
struct TsMessage {
    QString context, source, translation, type;
};

// Reads the messages of a .ts file in file order. A file that cannot be opened or parsed fails the
// calling test through EXPECT, and what was read so far is still returned.
std::vector<TsMessage> ReadTs(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    std::vector<TsMessage> out;
    QXmlStreamReader xml(&file);
    QString context;
    while (xml.readNext() != QXmlStreamReader::Invalid && !xml.atEnd()) {
        if (!xml.isStartElement()) continue;
        if (xml.name() == u"name") {
            // A context's name stands before its messages, so the last name read belongs to each
            // message that follows.
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            TsMessage m{context, {}, {}, {}};
            // Stops at the end tag of the message. Each branch must read its child element to the
            // end, or the child's own end tag would end this loop early.
            while (xml.readNextStartElement()) {
                if (xml.name() == u"source") {
                    m.source = xml.readElementText();
                } else if (xml.name() == u"translation") {
                    // The attribute is taken first, because readElementText moves the reader on to
                    // the end tag, where there are no attributes.
                    m.type = xml.attributes().value(QStringLiteral("type")).toString();
                    m.translation = xml.readElementText();
                } else {
                    xml.skipCurrentElement();
                }
            }
            out.push_back(m);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

// Collects %1 to %9 with repeats but without their order: "%2 of %1, %1" gives %1 twice and %2
// once. A translation may therefore reorder placeholders but not drop or double one.
std::multiset<std::string> Placeholders(const QString& text) {
    std::multiset<std::string> found;
    static const QRegularExpression re(QStringLiteral("%[1-9]"));
    for (const auto& m : re.globalMatch(text)) found.insert(m.captured().toStdString());
    return found;
}

// Every source text has a finished English translation with the same placeholders, and none
// is left over from a text the program no longer has.
TEST(Language, EveryTextHasAFinishedTranslation) {
    const std::vector<TsMessage> messages = ReadTs(QStringLiteral(PORUMERA_TS_FILE));
    // With an empty list the loop would check nothing and the test would pass.
    ASSERT_FALSE(messages.empty());
    for (const TsMessage& m : messages) {
        SCOPED_TRACE((m.context + QStringLiteral(": ") + m.source).toStdString());
        EXPECT_EQ(m.type.toStdString(), "") << "unfinished, obsolete or vanished";
        EXPECT_FALSE(m.translation.isEmpty());
        EXPECT_EQ(Placeholders(m.translation), Placeholders(m.source));
    }
}

// The .ts holds every text of the sources as they are: lupdate over them adds none and drops
// none.
TEST(Language, TranslationsFileIsUpToDateWithTheSources) {
    // lupdate rewrites the file it is given, so it works on a copy and the one in the source tree
    // stays as it is.
    testsupport::TempDir dir("porumera-lupdate");
    const QString copy = QString::fromStdString(dir.File("porumera_en.ts"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(PORUMERA_TS_FILE), copy));
    QProcess lupdate;
    // Relative folder names among the arguments are resolved from here.
    lupdate.setWorkingDirectory(QStringLiteral(PORUMERA_SOURCE_DIR));
    // Error output joins standard output, so the readAll in the failure message below shows both.
    lupdate.setProcessChannelMode(QProcess::MergedChannels);
    // The alias makes lupdate collect TranslateText calls like translate calls, with their
    // context. With -no-obsolete, texts no longer found in the sources are dropped from the copy
    // instead of being kept and marked.
    QStringList args{"-silent", "-tr-function-alias", "translate+=TranslateText", "-locations",
                     "none", "-no-obsolete", "-source-language", "ja", "-target-language", "en"};
    args += QStringLiteral(PORUMERA_TRANSLATED_FOLDERS).split(u' ');
    args += {QStringLiteral("-ts"), copy};
    lupdate.start(QStringLiteral(PORUMERA_LUPDATE), args);
    // False as well when lupdate could not be started. The limit is 120000 ms, two minutes.
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();

    // The context is part of the key, so the same text in two contexts counts as two entries.
    const auto keys = [](const std::vector<TsMessage>& list) {
        std::set<std::string> k;
        for (const TsMessage& m : list) k.insert((m.context + u'|' + m.source).toStdString());
        return k;
    };
    const std::vector<TsMessage> updated = ReadTs(copy);
    // A text lupdate has just added is marked unfinished, so this names each one missing from the
    // .ts.
    for (const TsMessage& m : updated) {
        EXPECT_EQ(m.type.toStdString(), "") << "not in the .ts: " << m.context.toStdString() << ": "
                                     << m.source.toStdString();
    }
    // A dropped text is absent from the updated copy, so the loop above cannot see it; comparing
    // the two sets does.
    EXPECT_EQ(keys(updated), keys(ReadTs(QStringLiteral(PORUMERA_TS_FILE))));
}

}  // namespace
