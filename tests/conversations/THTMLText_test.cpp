// A message text never makes the device read a file, look a file name up or
// send a request: an image, a background or a style sheet named in a message
// is never loaded, at a device-pixel ratio of 1 or 2.
#include "THTMLText.h"
#include "THtmlMessage.h"

#include "TChatPosition.h"
#include "TFrameListeChat.h"
#include "TestServer.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <iostream>

#include "SurveillanceFichiers.h"

namespace {

bool ContientDuRouge(const QImage& AImage)
{
    return ContientCouleur(AImage, [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; });
}

class THTMLTextRessources : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dossier.isValid());
        QImage rouge(40, 40, QImage::Format_RGB32);
        rouge.fill(Qt::red);
        ASSERT_TRUE(rouge.save(Image(), "PNG"));
        QFile css(Dossier.filePath(QStringLiteral("style.css")));
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("body { background-image: url(rouge.png); }");
        css.close();
        Serveur.Start();
    }

    QString Image() const { return Dossier.filePath(QStringLiteral("rouge.png")); }

    // Message texts naming a file or a loopback address in every way HTML allows.
    std::vector<std::pair<const char*, QString>> Textes() const
    {
        const QString fichier = QUrl::fromLocalFile(Image()).toString();
        const QString http = Serveur.BaseUrl() + QStringLiteral("/osm/1/0/0.png");
        return {
            {"image, file address", QStringLiteral("<img src=\"%1\" width=40 height=40>").arg(fichier)},
            {"image, plain path", QStringLiteral("<img src=\"%1\">").arg(Image())},
            {"image, loopback server", QStringLiteral("<img src=\"%1\" width=40 height=40>").arg(http)},
            {"background of a table", QStringLiteral("<table background=\"%1\" width=100 height=40><tr><td>x</td></tr></table>").arg(Image())},
            {"background image style", QStringLiteral("<div style=\"background-image: url(%1)\">xxxx</div>").arg(fichier)},
            {"style sheet link", QStringLiteral("<link rel=\"stylesheet\" href=\"%1\">texte")
                                      .arg(QUrl::fromLocalFile(Dossier.filePath(QStringLiteral("style.css"))).toString())},
            {"link to the server", QStringLiteral("<a href=\"%1\">lien</a>").arg(http)},
        };
    }

    QTemporaryDir Dossier;
    dravo::testserver::TestServer Serveur;
};

TEST_F(THTMLTextRessources, APlainDocumentWouldReadTheFile)
{
    // The watch sees a document that does load its images.
    Surveillance surveillance(Dossier.path());
    ASSERT_TRUE(surveillance.Valide());
    surveillance.Acces();
    QTextDocument document;
    document.setHtml(QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(Image()).toString()));
    QImage cible(100, 100, QImage::Format_ARGB32);
    QPainter painter(&cible);
    document.drawContents(&painter);
    painter.end();
    EXPECT_TRUE(surveillance.Acces());
}

TEST_F(THTMLTextRessources, TheControlNeverReadsAFileNorSendsARequest)
{
    Surveillance surveillance(Dossier.path());
    ASSERT_TRUE(surveillance.Valide());
    for (const auto& [nom, html] : Textes()) {
        SCOPED_TRACE(nom);
        surveillance.Acces();
        THTMLText controle;
        controle.resize(300, 120);
        controle.SetHTMLText(html);
        controle.show();
        const QImage image = controle.grab().toImage();
        QCoreApplication::processEvents();
        EXPECT_FALSE(surveillance.Acces());
        EXPECT_FALSE(ContientDuRouge(image));
        EXPECT_TRUE(Serveur.Log().empty());
        // Asking the document directly gives an empty resource too.
        const QVariant ressource =
            controle.Document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(Image()));
        EXPECT_TRUE(qvariant_cast<QImage>(ressource).width() <= 1);
        EXPECT_FALSE(surveillance.Acces());
    }
}

TEST_F(THTMLTextRessources, ABubbleNeverReadsAFileNorSendsARequest)
{
    Surveillance surveillance(Dossier.path());
    ASSERT_TRUE(surveillance.Valide());
    surveillance.Acces();
    TFrameListeChat liste;
    liste.resize(500, 700);
    liste.show();
    qint32 id = 1;
    for (const auto& [nom, html] : Textes())
        liste.AjouteChat(false, QString::fromLatin1(nom), QStringLiteral("10:00"), html, html, QStringLiteral("Autre"),
                         TChatPosition::cpLeft, id++, 1, 99, true);
    liste.FrameResize();
    const QImage image = liste.grab().toImage();
    QCoreApplication::processEvents();
    EXPECT_FALSE(surveillance.Acces());
    EXPECT_FALSE(ContientDuRouge(image));
    EXPECT_TRUE(Serveur.Log().empty());
}

// ---- What reaches the file system, seen by strace -------------------------
//
// A document given <img src="/d/x.png"> looks at /d/x@2x.png when it is drawn
// at a ratio of 2 (nothing is read, but the name is probed), which inotify
// does not see. A child process draws the message texts under strace; every
// file call naming the folder is a probe.

// Message texts naming the files of ADossier.
QStringList TextesSonde(const QString& ADossier)
{
    const QString image = QDir(ADossier).filePath(QStringLiteral("rouge.png"));
    const QString adresse = QUrl::fromLocalFile(image).toString();
    return {
        QStringLiteral("<img src=\"%1\">").arg(image),
        QStringLiteral("<img src=\"%1\" width=40 height=40>").arg(adresse),
        QStringLiteral("<b>vu</b> <img src='%1'/>").arg(image),
        QStringLiteral("<table background=\"%1\"><tr><td>x</td></tr></table>").arg(image),
        QStringLiteral("<div style=\"background-image: url(%1)\">x</div>").arg(adresse),
        QStringLiteral("<link rel=\"stylesheet\" href=\"%1\">t").arg(QDir(ADossier).filePath(QStringLiteral("style.css"))),
    };
}

// The child side: draws the texts of DRAVO_SONDE_DOSSIER as bubbles (or, with
// DRAVO_SONDE_TEMOIN, as a bare document, to show what a probe looks like) at
// the application's device-pixel ratio.
TEST(THTMLTextSonde, ChildProcessRole)
{
    const QString dossier = QString::fromLocal8Bit(qgetenv("DRAVO_SONDE_DOSSIER"));
    if (dossier.isEmpty())
        GTEST_SKIP() << "run under strace as a child process by the probe test";
    const QStringList textes = TextesSonde(dossier);
    const qreal ratio = qApp->devicePixelRatio();
    if (qEnvironmentVariableIsSet("DRAVO_SONDE_TEMOIN")) {
        for (const QString& texte : textes) {
            QTextDocument document;
            document.setHtml(texte);
            QImage cible(QSize(200, 200) * ratio, QImage::Format_ARGB32);
            cible.setDevicePixelRatio(ratio);
            QPainter peintre(&cible);
            document.drawContents(&peintre);
        }
    } else {
        TFrameListeChat liste;
        liste.resize(500, 700);
        liste.show();
        qint32 id = 0;
        for (const QString& texte : textes) {
            ++id;
            liste.AjouteChat(true, QStringLiteral("Autre"), QStringLiteral("10:00"), texte, texte, QStringLiteral("Nom"),
                             TChatPosition::cpLeft, id, 1, 100 + id, true);
        }
        const QImage image = liste.grab().toImage();
        EXPECT_EQ(image.devicePixelRatio(), ratio);
        for (const QString& texte : textes) {
            THTMLText controle;
            controle.resize(300, 100);
            controle.SetHTMLText(texte);
            controle.Hauteur();
            controle.grab();
        }
    }
    QCoreApplication::processEvents();
    std::cout << "RATIO " << ratio << std::endl;
}

struct CasSonde {
    const char* Nom;
    int Ratio;
    bool Temoin;
};

class THTMLTextSondeTest : public ::testing::TestWithParam<CasSonde> {};

TEST_P(THTMLTextSondeTest, NoFileNameFromAMessageReachesTheFileSystem)
{
    const CasSonde& cas = GetParam();
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    ASSERT_FALSE(strace.isEmpty()) << "strace is needed (scripts/setup installs it)";
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    QImage rouge(40, 40, QImage::Format_RGB32);
    rouge.fill(Qt::red);
    ASSERT_TRUE(rouge.save(dossier.filePath(QStringLiteral("rouge.png")), "PNG"));
    ASSERT_TRUE(rouge.save(dossier.filePath(QStringLiteral("rouge@2x.png")), "PNG"));
    QTemporaryDir traces;
    ASSERT_TRUE(traces.isValid());
    const QString journal = traces.filePath(QStringLiteral("strace.log"));

    QProcess enfant;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DRAVO_SONDE_DOSSIER"), dossier.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(cas.Ratio));
    if (cas.Temoin)
        env.insert(QStringLiteral("DRAVO_SONDE_TEMOIN"), QStringLiteral("1"));
    // LeakSanitizer cannot run under ptrace; the same drawing runs in this
    // process too (THTMLTextRessources), where leaks are looked for.
    const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), asan + (asan.isEmpty() ? "" : ":") + QStringLiteral("detect_leaks=0"));
    enfant.setProcessEnvironment(env);
    enfant.setProcessChannelMode(QProcess::MergedChannels);
    enfant.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-e"), QStringLiteral("trace=%file"),
                          QStringLiteral("-o"), journal, QCoreApplication::applicationFilePath(),
                          QStringLiteral("--gtest_filter=THTMLTextSonde.ChildProcessRole")});
    ASSERT_TRUE(enfant.waitForFinished(120000));
    const QString sortie = QString::fromLocal8Bit(enfant.readAll());
    if (sortie.contains(QStringLiteral("PTRACE_TRACEME")) || sortie.contains(QStringLiteral("ptrace(PTRACE")))
        GTEST_SKIP() << "this machine does not let strace trace: " << sortie.toStdString();
    ASSERT_EQ(enfant.exitCode(), 0) << sortie.toStdString();
    ASSERT_TRUE(sortie.contains(QStringLiteral("RATIO %1").arg(cas.Ratio))) << sortie.toStdString();

    QFile fichier(journal);
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    QStringList appels;
    for (const QByteArray& ligne : fichier.readAll().split('\n'))
        if (ligne.contains(QFile::encodeName(dossier.path())))
            appels << QString::fromLocal8Bit(ligne);
    if (cas.Temoin) {
        // The watch sees a bare document look the images up.
        EXPECT_FALSE(appels.isEmpty());
        if (cas.Ratio == 2) {
            EXPECT_TRUE(appels.join(u'\n').contains(QStringLiteral("rouge@2x.png"))) << appels.join(u'\n').toStdString();
        }
    } else {
        EXPECT_TRUE(appels.isEmpty()) << appels.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Ratios, THTMLTextSondeTest,
                         ::testing::Values(CasSonde{"BubblesAtRatio1", 1, false}, CasSonde{"BubblesAtRatio2", 2, false},
                                           CasSonde{"BareDocumentAtRatio1", 1, true},
                                           CasSonde{"BareDocumentAtRatio2", 2, true}),
                         [](const ::testing::TestParamInfo<CasSonde>& AInfo) { return std::string(AInfo.param.Nom); });

TEST(THTMLText, KeepsSimpleFormatting)
{
    THTMLText controle;
    controle.resize(300, 40);
    controle.SetHTMLText(QStringLiteral("<b>gras</b> normal<br>"));
    const QTextDocument* document = controle.Document();
    const QTextBlock bloc = document->begin();
    ASSERT_TRUE(bloc.isValid());
    const QTextFragment premier = bloc.begin().fragment();
    EXPECT_EQ(premier.text(), QStringLiteral("gras"));
    EXPECT_EQ(premier.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(controle.testAttribute(Qt::WA_TransparentForMouseEvents));
}

} // namespace

namespace {

int Fragments(const QTextBlock& ABloc)
{
    int n = 0;
    for (auto it = ABloc.begin(); !it.atEnd(); ++it)
        ++n;
    return n;
}

} // namespace

// Dense formatting costs time in proportion to the text (the benchmark rows
// measure it); what it shows stays right: blanks join their neighbours' run
// unless underlining tells them apart, a line keeps a bounded number of runs
// and shows the rest unformatted, a word of thousands of characters wraps
// inside the control without losing a character.
TEST(THTMLText, DenseFormattingIsMergedBoundedAndShowsEveryCharacter)
{
    THTMLText controle;
    controle.resize(300, 40);
    QString dense;
    for (int i = 0; i < 3000; ++i)
        dense += QStringLiteral("<b>x</b> <i>");
    controle.SetHTMLText(dense);
    const QString affiche = controle.TexteAffiche();
    EXPECT_TRUE(affiche.startsWith(QStringLiteral("x x x ")));
    EXPECT_EQ(affiche.size(), THTMLText::LimiteCaracteres);
    EXPECT_TRUE(controle.Tronque());
    // "x" bold, the blank joins it; from the first <i> on, bold italic.
    ASSERT_EQ(Fragments(controle.Document()->begin()), 2);
    EXPECT_EQ(controle.Document()->begin().begin().fragment().text(), QStringLiteral("x "));
    EXPECT_TRUE(controle.Document()->begin().begin().fragment().charFormat().fontWeight() == QFont::Bold);

    QString alterne;
    for (int i = 0; i < 2000; ++i)
        alterne += QStringLiteral("<b>x</b>y");
    controle.SetHTMLText(alterne);
    QString attendu;
    for (int i = 0; i < 2000; ++i)
        attendu += QStringLiteral("xy");
    EXPECT_EQ(controle.TexteAffiche(), attendu);
    const QTextBlock bloc = controle.Document()->begin();
    EXPECT_LE(Fragments(bloc), 256);
    EXPECT_GE(Fragments(bloc), 200);
    // The first runs keep their formatting, the last one has none.
    EXPECT_EQ(bloc.begin().fragment().charFormat().fontWeight(), QFont::Bold);
    QTextBlock::iterator dernier = bloc.begin();
    for (auto it = bloc.begin(); !it.atEnd(); ++it)
        dernier = it;
    EXPECT_NE(dernier.fragment().charFormat().fontWeight(), QFont::Bold);
    // Nothing wider than the control.
    EXPECT_LE(controle.Document()->idealWidth(), controle.width() + 1);

    controle.SetHTMLText(QStringLiteral("<u>a</u> <u>b</u> c"));
    QStringList soulignes;
    for (auto it = controle.Document()->begin().begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().fontUnderline())
            soulignes << it.fragment().text();
    EXPECT_EQ(soulignes, (QStringList{"a", "b"}));

    const QString mot(4000, QLatin1Char('a'));
    controle.SetHTMLText(mot);
    EXPECT_EQ(controle.TexteAffiche(), mot);
    EXPECT_LE(controle.Document()->idealWidth(), controle.width() + 1);
    EXPECT_GT(controle.Hauteur(), 20 * QFontMetricsF(controle.font()).height());
}

namespace {

QString Repete(const QString& AMotif, int AFois)
{
    QString texte;
    for (int i = 0; i < AFois; ++i)
        texte += AMotif;
    return texte;
}

struct CasMarques {
    const char* Nom;
    QString Message;
    QString Affiche;  // what the bubble draws
};

} // namespace

// Piled-up combining marks: a cluster shows its first 8 extending
// characters (marks, joiners, skin tones), the rest of the cluster is not
// drawn; a letter starts a new cluster; ordinary accents, emoji sequences
// and the whole text a reader gets are untouched; the text wraps inside the
// control.
TEST(THTMLText, PiledUpMarksAreBoundedPerClusterForDisplayOnly)
{
    const QString aigu(QChar(0x0301));
    const QString zwj(QChar(0x200D));
    const QString homme = QString::fromUcs4(U"\U0001F468");
    const QString peau = QString::fromUcs4(U"\U0001F3FD");
    const QString marqueHorsBmp = QString::fromUcs4(U"\U0001D167");
    const std::vector<CasMarques> cas = {
        {"LetterThen5000Marks", QStringLiteral("a") + Repete(aigu, 5000), QStringLiteral("a") + Repete(aigu, 8)},
        {"MarksWithoutLetter", Repete(aigu, 100000), Repete(aigu, 8)},
        {"EveryLetterItsOwnCount", Repete(QStringLiteral("e") + Repete(aigu, 20), 3) + QStringLiteral(" fin"),
         Repete(QStringLiteral("e") + Repete(aigu, 8), 3) + QStringLiteral(" fin")},
        {"MarksOutsideTheBasicPlane", QStringLiteral("x") + Repete(marqueHorsBmp, 50) + QStringLiteral("y"),
         QStringLiteral("x") + Repete(marqueHorsBmp, 8) + QStringLiteral("y")},
        {"MarksAcrossFormatting", QStringLiteral("a") + Repete(aigu, 6) + QStringLiteral("<b>") + Repete(aigu, 6) +
                                      QStringLiteral("</b>b"),
         QStringLiteral("a") + Repete(aigu, 8) + QStringLiteral("b")},
        {"ZwjChainCut", Repete(homme + zwj, 40), Repete(homme + zwj, 8) + homme + Repete(homme + zwj, 8) + homme +
                                                      Repete(homme + zwj, 8) + homme + Repete(homme + zwj, 8) +
                                                      homme + Repete(homme + zwj, 4)},
        {"OrdinaryText", QStringLiteral("Évacuer e\u0301\u0302 vers l'école, ") + homme + peau + zwj + homme,
         QStringLiteral("Évacuer e\u0301\u0302 vers l'école, ") + homme + peau + zwj + homme},
        {"EachLineItsOwnCount", QStringLiteral("a") + Repete(aigu, 10) + QStringLiteral("<br>") + Repete(aigu, 10),
         QStringLiteral("a") + Repete(aigu, 8) + QStringLiteral("\n") + Repete(aigu, 8)},
    };
    for (const CasMarques& c : cas) {
        SCOPED_TRACE(c.Nom);
        THTMLText controle;
        controle.resize(300, 40);
        controle.SetHTMLText(c.Message);
        EXPECT_EQ(controle.TexteAffiche(), c.Affiche);
        EXPECT_FALSE(controle.Tronque());
        EXPECT_EQ(controle.TexteComplet(), THtmlMessage::TextePlat(c.Message));
        EXPECT_LE(controle.Document()->idealWidth(), controle.width() + 1);
    }

    // Many clusters of piled marks in one word: it wraps.
    THTMLText controle;
    controle.resize(300, 40);
    controle.SetHTMLText(Repete(QStringLiteral("a") + Repete(aigu, 50), 400));
    EXPECT_EQ(controle.TexteAffiche(), Repete(QStringLiteral("a") + Repete(aigu, 8), 400));
    EXPECT_LE(controle.Document()->idealWidth(), controle.width() + 1);
    EXPECT_GT(controle.Hauteur(), 3 * QFontMetricsF(controle.font()).height());
}
