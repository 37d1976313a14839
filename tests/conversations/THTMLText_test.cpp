// A message text never makes the device read a file or send a request: an
// image, a background or a style sheet named in a message is never loaded.
#include "THTMLText.h"

#include "TChatPosition.h"
#include "TFrameListeChat.h"
#include "TestServer.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Watches a folder for any file opened or read in it.
class Surveillance {
public:
    explicit Surveillance(const QString& ADossier)
    {
        FFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (FFd >= 0)
            inotify_add_watch(FFd, QFile::encodeName(ADossier).constData(), IN_OPEN | IN_ACCESS);
    }
    ~Surveillance()
    {
        if (FFd >= 0)
            close(FFd);
    }
    bool Valide() const { return FFd >= 0; }
    // Whether anything was opened or read since the last call.
    bool Acces()
    {
        alignas(inotify_event) char tampon[4096];
        bool acces = false;
        while (read(FFd, tampon, sizeof tampon) > 0)
            acces = true;
        return acces;
    }

private:
    int FFd = -1;
};

bool ContientDuRouge(const QImage& AImage)
{
    const QImage image = AImage.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                return true;
        }
    return false;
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
